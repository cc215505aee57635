# kq_version_info(target "description"): a VERSIONINFO resource with the project's version in a
# Windows DLL, so that the file's properties show it. The resource is compiled in an object library
# of its own: the C++ options of the project's targets mean nothing to the resource compiler.
function(kq_version_info target description)
  get_target_property(file_name ${target} OUTPUT_NAME)
  if(NOT file_name)
    set(file_name ${target})
  endif()
  set(KQ_RC_FILE_NAME ${file_name}.dll)
  set(KQ_RC_DESCRIPTION "${description}")
  set(rc_file ${CMAKE_BINARY_DIR}/generated/version_info/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_info.rc.in ${rc_file} @ONLY)
  add_library(${target}_version_info OBJECT ${rc_file})
  target_link_libraries(${target} PRIVATE ${target}_version_info)
endfunction()
