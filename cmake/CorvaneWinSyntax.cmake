# A syntax-only pass, with the MinGW-w64 compiler, over the Windows-only files that use
# Qt (*_win32.cpp outside the Qt-free src/platform/win32). No build here
# links Qt for Windows, so without this pass nothing would compile them at all.
#
# Qt's headers are the host's (Debian ships Linux builds of them). That is enough for a
# syntax check: the compiler defines _WIN32, so Qt's own headers take their Windows
# branches (Q_OS_WIN, the Windows declarations), and only the generated feature
# configuration (qtcore-config.h, …) is Linux's; our files use no feature that differs.
# The host's /usr/include cannot go on the path (its C library headers would replace
# MinGW's), so the header-only libraries are linked into a folder of their own.
set(CORVANE_QT_HEADERS "" CACHE PATH "Qt 6 header folder for the Windows syntax-only pass (host's by default)")
if(NOT CORVANE_QT_HEADERS)
  find_path(CORVANE_QT_HEADERS_FOUND QtCore/qglobal.h
    PATHS /usr/include/x86_64-linux-gnu/qt6 /usr/include/qt6 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  set(CORVANE_QT_HEADERS ${CORVANE_QT_HEADERS_FOUND})
endif()
find_path(CORVANE_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(CORVANE_QCORO_HEADERS QCoro/QCoroTask PATHS /usr/include/qcoro6 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT CORVANE_QT_HEADERS OR NOT CORVANE_JSON_HEADERS OR NOT CORVANE_QCORO_HEADERS)
  message(WARNING "Windows syntax-only pass skipped: Qt 6, nlohmann-json or QCoro headers not found")
  return()
endif()

set(_stage ${CMAKE_BINARY_DIR}/win_syntax/include)
file(MAKE_DIRECTORY ${_stage})
file(CREATE_LINK ${CORVANE_JSON_HEADERS}/nlohmann ${_stage}/nlohmann SYMBOLIC)
file(CREATE_LINK ${CORVANE_QCORO_HEADERS}/QCoro ${_stage}/QCoro SYMBOLIC)
file(CREATE_LINK ${CORVANE_QCORO_HEADERS}/qcoro ${_stage}/qcoro SYMBOLIC)

file(GLOB_RECURSE _win_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*_win32.cpp)
list(FILTER _win_sources EXCLUDE REGEX "/src/platform/win32/")
file(GLOB_RECURSE _headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h)
set(_includes "")
foreach(header IN LISTS _headers)
  get_filename_component(dir ${header} DIRECTORY)
  list(APPEND _includes -I${dir})
endforeach()
list(REMOVE_DUPLICATES _includes)

set(_qt ${CORVANE_QT_HEADERS})
# As a Windows build of Qt compiles its users: UNICODE, and the modules' macros.
set(_flags -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wno-unused-parameter
  -DUNICODE -D_UNICODE -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NETWORK_LIB -DQT_WEBSOCKETS_LIB -DQT_NO_DEBUG
  -isystem ${_qt} -isystem ${_qt}/QtCore -isystem ${_qt}/QtGui -isystem ${_qt}/QtWidgets
  -isystem ${_qt}/QtNetwork -isystem ${_qt}/QtWebSockets -isystem ${_stage}
  # QCoro's headers find each other in its own folder, as its CMake package says.
  -isystem ${_stage}/qcoro
  ${_includes})

set(_stamps "")
foreach(source IN LISTS _win_sources)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
  string(MAKE_C_IDENTIFIER ${rel} id)
  set(stamp ${CMAKE_BINARY_DIR}/win_syntax/${id}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_CXX_COMPILER} ${_flags} -MD -MF ${stamp}.d -MT ${stamp} ${source}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${source}
    DEPFILE ${stamp}.d
    COMMENT "Windows syntax check (MinGW, Qt headers) of ${rel}"
    VERBATIM)
  list(APPEND _stamps ${stamp})
endforeach()
add_custom_target(corvane_win_syntax ALL DEPENDS ${_stamps})
