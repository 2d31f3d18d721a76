include(GoogleTest)

# Labels: every test is "quick" or "slow", so that `ctest --preset dev -L quick` runs the
# fast ones alone. GoogleTest cases are quick unless their executable is registered SLOW;
# any other test of a folder that registers tests through here is labelled at the end of
# the folder, unless it has a label already: slow if it holds a shared resource (a
# browser) or has a COST of 1000 or more (the long ones, started first), else quick.
function(_corvane_label_folder_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} LABELS labels)
    if(labels)
      continue()
    endif()
    get_test_property(${test} RESOURCE_LOCK lock)
    get_test_property(${test} COST cost)
    if(lock OR (cost AND cost GREATER_EQUAL 1000))
      set_tests_properties(${test} PROPERTIES LABELS slow)
    else()
      set_tests_properties(${test} PROPERTIES LABELS quick)
    endif()
  endforeach()
endfunction()

# Labels the current folder's tests at its end (once, however often it is called).
function(corvane_label_tests)
  get_property(scheduled DIRECTORY PROPERTY CORVANE_TESTS_LABELLED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY CORVANE_TESTS_LABELLED ON)
    cmake_language(DEFER CALL _corvane_label_folder_tests)
  endif()
endfunction()

# In the Windows build, every test of the current folder so far waits for the Wine prefix
# (the fixture tests/win32 sets up); call it after the folder's last add_test.
function(corvane_tests_wait_for_wine_prefix)
  if(WIN32)
    get_property(tests DIRECTORY PROPERTY TESTS)
    if(tests)
      set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED wine_prefix)
    endif()
  endif()
endfunction()

# corvane_add_test(<name> SOURCES <files…> LIBS <targets…> [GUI] [SLOW])
# One GoogleTest executable; every test case becomes a CTest test. With GUI the
# executable gets a QApplication (offscreen platform), otherwise a QCoreApplication.
# SLOW labels its cases "slow" instead of "quick".
function(corvane_add_test name)
  cmake_parse_arguments(ARG "GUI;NOQT;SLOW" "" "SOURCES;LIBS" ${ARGN})
  corvane_label_tests()
  set(label quick)
  if(ARG_SLOW)
    set(label slow)
  endif()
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
               TIMEOUT 120 ${fixture}
               LABELS ${label})
endfunction()

# zbar reads the QR codes back in tests. It has no Windows build here and is not in the
# run set: ZBAR_FOUND tells a folder whether its QR-reading tests can be built.
macro(corvane_find_zbar)
  if(NOT WIN32)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_check_modules(ZBAR QUIET IMPORTED_TARGET zbar)
    endif()
  endif()
endmacro()
