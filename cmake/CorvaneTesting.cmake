include(GoogleTest)

# corvane_add_test(<name> SOURCES <files…> LIBS <targets…> [GUI])
# One GoogleTest executable; every test case becomes a CTest test. With GUI the
# executable gets a QApplication (offscreen platform), otherwise a QCoreApplication.
function(corvane_add_test name)
  cmake_parse_arguments(ARG "GUI;NOQT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  corvane_target_defaults(${name})
  if(ARG_NOQT AND WIN32)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/plain_test_main.cpp)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  elseif(ARG_NOQT)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  elseif(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} corvane_test_main_gui)
    corvane_use_pch(${name} corvane_pch_tests_widgets)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} corvane_test_main_core)
  endif()
  set(fixture "")
  if(WIN32)
    # Under Wine: the prefix is prepared first (tests/win32/CMakeLists.txt).
    set(fixture FIXTURES_REQUIRED wine_prefix)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 120 ${fixture})
endfunction()
