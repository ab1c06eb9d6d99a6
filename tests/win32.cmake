# The Windows program's own suites, run under Wine (the toolchain file's emulator); each needs a
# display. They show windows, so they run one at a time.
add_library(unwrap_test_windows STATIC support/windows_win32.cpp)
target_include_directories(unwrap_test_windows PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(unwrap_test_windows PUBLIC user32)

add_executable(unwrap_window_tests window_win32_test.cpp)
target_link_libraries(unwrap_window_tests PRIVATE unwrap_ui unwrap_test_support
                                                  unwrap_test_windows GTest::gtest_main)
gtest_discover_tests(unwrap_window_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES RUN_SERIAL TRUE)

add_executable(unwrap_program_tests program_win32_test.cpp)
target_compile_definitions(unwrap_program_tests PRIVATE
  UNWRAP_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} UNWRAP_VERSION_MINOR=${PROJECT_VERSION_MINOR})
target_link_libraries(unwrap_program_tests PRIVATE unwrap_test_support unwrap_test_windows version
                                                   GTest::gtest_main)
add_dependencies(unwrap_program_tests unwrap unwrap-cli)
gtest_discover_tests(unwrap_program_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES RUN_SERIAL TRUE)
