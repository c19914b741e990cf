# The source folders of the two libraries, shared by the main and the fuzz builds.
# Folders are globbed recursively, so their subfolders (document/commands/..., */ui/) count.
# The data library holds the data folders without their ui/ subfolders, and the resources
# the model's items show; the editor library holds the rest.
#   kelvane_sources(<root> <data-out-var> <editor-out-var>)
#   kelvane_core_sources(<root> <out-var>): both together.
set(KELVANE_DATA_DIRS model variables mesh charmaps packing document)
set(KELVANE_EDITOR_DIRS app canvas timeline panels export)

# Forms wire their signals in code: uic leaves out the connect-by-name call. Targets made
# after this file is included take it as their AUTOUIC_OPTIONS.
set(CMAKE_AUTOUIC_OPTIONS --no-autoconnection)

function(kelvane_sources root data_out editor_out)
  set(data)
  set(editor)
  foreach(dir ${KELVANE_DATA_DIRS} ${KELVANE_EDITOR_DIRS})
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS
      ${root}/${dir}/*.cpp ${root}/${dir}/*.h ${root}/${dir}/*.ui)
    foreach(src ${dir_sources})
      if(dir IN_LIST KELVANE_DATA_DIRS AND NOT src MATCHES "/ui/")
        list(APPEND data ${src})
      else()
        list(APPEND editor ${src})
      endif()
    endforeach()
  endforeach()
  list(APPEND data ${root}/resources/kelvane.qrc)
  file(GLOB resource_files CONFIGURE_DEPENDS ${root}/resources/*.qrc)
  list(REMOVE_ITEM resource_files ${root}/resources/kelvane.qrc)
  list(APPEND editor ${resource_files})
  list(REMOVE_ITEM editor ${root}/app/main.cpp)
  set(${data_out} ${data} PARENT_SCOPE)
  set(${editor_out} ${editor} PARENT_SCOPE)
endfunction()

function(kelvane_core_sources root out)
  kelvane_sources(${root} data editor)
  set(${out} ${data} ${editor} PARENT_SCOPE)
endfunction()
