# Unwrap.exe: TForm1 on the toolkit's Win32 backend, with its icon and version information.
add_library(unwrap_form STATIC ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp)
target_link_libraries(unwrap_form PUBLIC unwrap_toolkit unwrap_conversion)

set(UNWRAP_ICON ${CMAKE_CURRENT_LIST_DIR}/unwrap.ico)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Unwrap.rc.in ${CMAKE_BINARY_DIR}/ui/Unwrap.rc @ONLY)
add_executable(Unwrap WIN32 ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_BINARY_DIR}/ui/Unwrap.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/ui/Unwrap.rc PROPERTIES OBJECT_DEPENDS ${UNWRAP_ICON})
target_link_libraries(Unwrap PRIVATE unwrap_form)
install(TARGETS Unwrap)
