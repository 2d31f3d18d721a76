# The whole program for 64-bit Windows, cross-compiled with MinGW-w64 (posix threads)
# against the prefix that scripts/windows_toolchain.sh builds from Debian's sources (Qt,
# QCoro, qrcodegen, nlohmann-json, GoogleTest). Tests run under Wine.
#
# The prefix is CORVANE_WINDOWS_PREFIX (cache or environment); without it the toolchain
# script is run here, which reuses its cache or builds it (minutes, once).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

if(NOT CORVANE_WINDOWS_PREFIX AND DEFINED ENV{CORVANE_WINDOWS_PREFIX})
  set(CORVANE_WINDOWS_PREFIX $ENV{CORVANE_WINDOWS_PREFIX})
endif()
if(NOT CORVANE_WINDOWS_PREFIX)
  message(STATUS "Windows toolchain: scripts/windows_toolchain.sh (reuses its cache)")
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows_toolchain.sh
    OUTPUT_VARIABLE _out RESULT_VARIABLE _failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_failed)
    message(FATAL_ERROR "scripts/windows_toolchain.sh failed")
  endif()
  string(REGEX REPLACE ".*\n" "" CORVANE_WINDOWS_PREFIX "${_out}")
endif()
if(NOT EXISTS ${CORVANE_WINDOWS_PREFIX}/.complete)
  message(FATAL_ERROR "No complete Windows toolchain in '${CORVANE_WINDOWS_PREFIX}'")
endif()
set(CORVANE_WINDOWS_PREFIX ${CORVANE_WINDOWS_PREFIX} CACHE PATH "The Windows toolchain prefix (scripts/windows_toolchain.sh)")
# try_compile projects read this file again, without the cache.
set(ENV{CORVANE_WINDOWS_PREFIX} ${CORVANE_WINDOWS_PREFIX})

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CORVANE_WINDOWS_PREFIX})
set(CMAKE_PREFIX_PATH ${CORVANE_WINDOWS_PREFIX})
# Only the prefix's packages: the host's (Linux GTest, Qt, nlohmann-json under /usr) never.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Qt's tools (moc, rcc, uic) are the host's: Debian's Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# Tests run under Wine through a wrapper that ends with the program (tests/win32/wine_run.py).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/../tests/win32/wine_run.py)
set(ENV{PKG_CONFIG_LIBDIR} ${CORVANE_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
