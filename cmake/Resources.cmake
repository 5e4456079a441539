# The program's resource files. They lie beside the program in the build tree as they do in the
# installation, so that the program finds them the same way in both.
set(VKT_RESOURCE_FILES
  licenses/THIRD-PARTY-NOTICES.txt
)
foreach(resource IN LISTS VKT_RESOURCE_FILES)
  # configure_file re-runs the copy whenever the source changes.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${resource} ${CMAKE_BINARY_DIR}/${resource} COPYONLY)
endforeach()
