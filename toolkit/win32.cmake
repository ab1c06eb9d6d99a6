# The toolkit's Win32 backend: the application object, TForm on a window class of its own, and
# the components as native controls.
enable_language(RC)
add_library(unwrap_toolkit STATIC
  ${CMAKE_CURRENT_LIST_DIR}/classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/application_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress_bar_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_dialog_win32.cpp)
target_link_libraries(unwrap_toolkit PUBLIC unwrap_runtime comctl32 comdlg32 shell32 gdi32 user32)
