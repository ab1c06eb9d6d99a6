# The Windows program's own suites, run under Wine (the toolchain file's emulator); each needs a
# display. They show windows, so they run one at a time.
add_library(unwrap_test_windows STATIC support/windows_win32.cpp)
target_include_directories(unwrap_test_windows PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(unwrap_test_windows PUBLIC GTest::gtest user32)

# Wine takes its ANSI code page from the locale, and converts file names only when the C library
# knows that locale: a Russian one of the build's own gives the tests named Cp1251 code page 1251.
set(UNWRAP_LOCALES ${CMAKE_BINARY_DIR}/locale)
add_custom_command(OUTPUT ${UNWRAP_LOCALES}/ru_RU.UTF-8/LC_CTYPE
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${UNWRAP_LOCALES}
                   COMMAND localedef -i ru_RU -f UTF-8 ${UNWRAP_LOCALES}/ru_RU.UTF-8)
add_custom_target(unwrap_test_locale ALL DEPENDS ${UNWRAP_LOCALES}/ru_RU.UTF-8/LC_CTYPE)
set(UNWRAP_RUSSIAN "LC_ALL=ru_RU.UTF-8;LOCPATH=${UNWRAP_LOCALES}")

# Runs `target`'s tests one by one, and those named Cp1251 once more under the Russian locale
# (they skip under any other code page).
function(unwrap_discover_wine_tests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES RUN_SERIAL TRUE)
  add_test(NAME ${target}.ru COMMAND ${target} --gtest_filter=*Cp1251*)
  # Skipped there, they would hide that the code page never took.
  set_tests_properties(${target}.ru PROPERTIES RUN_SERIAL TRUE ENVIRONMENT "${UNWRAP_RUSSIAN}"
                       FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()

# The window in this process: with the programs' manifest, and once more without it, where the
# locale's code page reaches the ANSI calls; that copy runs the tests of names and code pages.
foreach(suite unwrap_window_tests unwrap_window_tests_without_manifest)
  add_executable(${suite} window_win32_test.cpp)
  target_link_libraries(${suite} PRIVATE unwrap_ui unwrap_test_support unwrap_test_windows
                                         GTest::gtest_main)
endforeach()
unwrap_windows_resources(unwrap_window_tests unwrap_window_tests.exe MANIFEST)
gtest_discover_tests(unwrap_window_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES RUN_SERIAL TRUE)
add_test(NAME unwrap_window_tests_without_manifest
         COMMAND unwrap_window_tests_without_manifest --gtest_filter=*Names*)
add_test(NAME unwrap_window_tests_without_manifest.ru
         COMMAND unwrap_window_tests_without_manifest --gtest_filter=*Names*:*Cp1251*)
set_tests_properties(unwrap_window_tests_without_manifest unwrap_window_tests_without_manifest.ru
                     PROPERTIES RUN_SERIAL TRUE FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
set_tests_properties(unwrap_window_tests_without_manifest.ru PROPERTIES
                     ENVIRONMENT "${UNWRAP_RUSSIAN}")

add_executable(unwrap_program_tests program_win32_test.cpp)
target_compile_definitions(unwrap_program_tests PRIVATE
  UNWRAP_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} UNWRAP_VERSION_MINOR=${PROJECT_VERSION_MINOR})
target_link_libraries(unwrap_program_tests PRIVATE unwrap_test_support unwrap_test_windows version
                                                   GTest::gtest_main)
add_dependencies(unwrap_program_tests unwrap unwrap-cli unwrap-without-manifest
                 unwrap-cli-without-manifest)
unwrap_discover_wine_tests(unwrap_program_tests)

# The window at 96, 144 and 192 pixels per inch, in a prefix and on a display of its own; it
# leaves a picture of each in the build folder (dpi-N.png).
add_test(NAME unwrap_window_dpi COMMAND ${PROJECT_SOURCE_DIR}/tests/win32-dpi.sh ${CMAKE_BINARY_DIR})
set_tests_properties(unwrap_window_dpi PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)

# A pipe of the host, from the host's shell: no Windows program can make one.
add_test(NAME CliOnWindows.AHostPipeWhoseReaderLeavesSaysTheSystemsNumber
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/reader_leaves_win32.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                 $<TARGET_FILE:unwrap-cli>)
