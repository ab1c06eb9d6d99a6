include(${CMAKE_CURRENT_LIST_DIR}/icons.cmake)

# unwrap_windows_resources(TARGET FILE_NAME [MANIFEST] [TEXTS]): gives the Windows program TARGET,
# built as FILE_NAME, the icon and the version information, with MANIFEST the application
# manifest, and with TEXTS the window's string tables.
function(unwrap_windows_resources target file_name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "MANIFEST;TEXTS" "" "")
  get_filename_component(UNWRAP_RC_INTERNAL_NAME ${file_name} NAME_WE)
  set(UNWRAP_RC_FILE_NAME ${file_name})
  set(UNWRAP_ICON ${UNWRAP_ICON_FILE})
  set(UNWRAP_RC_MANIFEST "")
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(depends ${UNWRAP_ICON})
  if(arg_MANIFEST)
    # 24 is the manifest's resource type, 1 the one a program's start reads.
    configure_file(${PROJECT_SOURCE_DIR}/ui/Unwrap.manifest.in ${folder}/${file_name}.manifest
                   @ONLY)
    set(UNWRAP_RC_MANIFEST "1 24 \"${folder}/${file_name}.manifest\"")
    list(APPEND depends ${folder}/${file_name}.manifest)
  endif()
  set(UNWRAP_RC_TEXTS "")
  if(arg_TEXTS)
    set(UNWRAP_RC_TEXTS "#include \"${PROJECT_SOURCE_DIR}/ui/texts.rc\"")
    list(APPEND depends ${PROJECT_SOURCE_DIR}/ui/texts.rc)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows-resources.rc.in ${folder}/resources.rc @ONLY)
  target_sources(${target} PRIVATE ${folder}/resources.rc)
  add_dependencies(${target} unwrap_icons)
  set_source_files_properties(${folder}/resources.rc PROPERTIES OBJECT_DEPENDS "${depends}")
endfunction()
