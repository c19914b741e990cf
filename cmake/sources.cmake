# The source folders of the kelvanecore library, shared by the main and the fuzz builds.
# Folders are globbed recursively, so their subfolders (document/commands/..., */ui/) count.
#   kelvane_core_sources(<root> <out-var>)
set(KELVANE_SOURCE_DIRS app model document canvas timeline panels variables mesh charmaps packing)

function(kelvane_core_sources root out)
  set(sources)
  foreach(dir ${KELVANE_SOURCE_DIRS})
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS
      ${root}/${dir}/*.cpp ${root}/${dir}/*.h ${root}/${dir}/*.ui)
    list(APPEND sources ${dir_sources})
  endforeach()
  file(GLOB resource_files CONFIGURE_DEPENDS ${root}/resources/*.qrc)
  list(APPEND sources ${resource_files})
  list(REMOVE_ITEM sources ${root}/app/main.cpp)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
