# Precompiled headers for the Qt-heavy targets (the window's libraries and the tests,
# where most of the compile time goes into parsing the same Qt and GoogleTest headers).
#
# Each header is compiled once, in a small anchor target, and every target of its kind
# reuses it (REUSE_FROM). That needs the same compiler flags as the anchor, which holds
# inside one preset; -Winvalid-pch makes a mismatch visible instead of silently slow.
# The anchors link the same Qt modules as their users, so the macros the headers test
# (QT_*_LIB) agree. ccache caches both the header and its users when
# CCACHE_SLOPPINESS has pch_defines,time_macros,include_file_mtime,include_file_ctime
# (scripts/ set it). GCC's precompiled header differs from build to build even for the
# same input, so its users hit the cache only when the header itself came from the cache:
# that is why the header must hold no path of the checkout (see below).
option(CORVANE_PCH "Precompile the common Qt, JSON and test headers" ON)

set(_corvane_pch_dir ${CMAKE_CURRENT_LIST_DIR}/pch)

# corvane_pch_anchor(<name> HEADERS <files in cmake/pch…> LIBS <targets…>)
# A static library anchor serves executables too: Qt makes every target here -fPIC.
function(corvane_pch_anchor name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  if(NOT CORVANE_PCH)
    return()
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only carries the precompiled header.\n")
  add_library(${name} STATIC ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # Named in angle brackets and found through the include path, so that the generated
  # header, and so the precompiled one, holds no path of this checkout: a clone elsewhere
  # then gets the cached header back bit for bit, and its users hit the cache too.
  list(TRANSFORM ARG_HEADERS PREPEND "<")
  list(TRANSFORM ARG_HEADERS APPEND ">")
  target_include_directories(${name} PUBLIC ${_corvane_pch_dir})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  corvane_target_defaults(${name})
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-Winvalid-pch>)
endfunction()

# corvane_use_pch(<target> <anchor>): <target> compiles with the anchor's header.
function(corvane_use_pch target anchor)
  if(NOT CORVANE_PCH OR NOT TARGET ${anchor})
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${anchor})
  target_include_directories(${target} PRIVATE ${_corvane_pch_dir})
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-Winvalid-pch>)
endfunction()
