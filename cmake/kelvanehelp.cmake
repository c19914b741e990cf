# The manual: the pages of docs/ are copied beside the program as "docs", and
# qhelpgenerator makes the compressed help "KelvaneHelp.qch" from docs/KelvaneHelp.qhp
# and the collection "KelvaneHelp.qhc" that registers it, both beside the program.
#   kelvane_help(<target that needs it>)
function(kelvane_help target)
  if(NOT TARGET Qt5::qhelpgenerator)
    message(WARNING "qhelpgenerator was not found (scripts/deps.sh installs it): the manual is not built")
    return()
  endif()
  set(out ${CMAKE_BINARY_DIR})
  file(GLOB pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*)
  # The collection project lives beside its outputs, so both are registered by relative path.
  file(WRITE ${out}/KelvaneHelp.qhcp.in
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<QHelpCollectionProject version=\"1.0\">
  <docFiles>
    <generate>
      <file>
        <input>docs/KelvaneHelp.qhp</input>
        <output>KelvaneHelp.qch</output>
      </file>
    </generate>
    <register>
      <file>KelvaneHelp.qch</file>
    </register>
  </docFiles>
</QHelpCollectionProject>
")
  configure_file(${out}/KelvaneHelp.qhcp.in ${out}/KelvaneHelp.qhcp COPYONLY)
  add_custom_command(
    OUTPUT ${out}/KelvaneHelp.qhc ${out}/KelvaneHelp.qch
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${out}/docs
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/docs ${out}/docs
    COMMAND ${CMAKE_COMMAND} -E remove -f ${out}/KelvaneHelp.qhc ${out}/KelvaneHelp.qch
    # The search index of an older collection would outlive it.
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${out}/.KelvaneHelp
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:Qt5::qhelpgenerator> ${out}/KelvaneHelp.qhcp -o ${out}/KelvaneHelp.qhc
    DEPENDS ${pages} ${out}/KelvaneHelp.qhcp
    WORKING_DIRECTORY ${out}
    COMMENT "Building the manual's help collection"
    VERBATIM)
  add_custom_target(kelvanehelp ALL DEPENDS ${out}/KelvaneHelp.qhc ${out}/KelvaneHelp.qch)
  add_dependencies(${target} kelvanehelp)

  install(FILES ${out}/KelvaneHelp.qhc ${out}/KelvaneHelp.qch DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${out}/docs DESTINATION ${CMAKE_INSTALL_BINDIR} PATTERN "*.qhp" EXCLUDE)
endfunction()
