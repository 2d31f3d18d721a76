# What the Windows program needs beside it to start (as windeployqt would lay it out):
# the MinGW runtime, the Qt and QCoro libraries, and the Qt plugins the program loads
# (the Windows platform, the native style, the schannel TLS backend). Copied into bin/ at
# configure time, so that build/windows/bin runs under Wine as it is; the packages take
# the same list (CORVANE_WINDOWS_RUNTIME, relative to bin/).
set(_prefix ${CORVANE_WINDOWS_PREFIX})
set(_bin ${CMAKE_BINARY_DIR}/bin)
set(CORVANE_WINDOWS_RUNTIME "")
function(_corvane_runtime from to)
  if(NOT EXISTS ${from})
    message(FATAL_ERROR "Windows runtime: ${from} is missing from the toolchain")
  endif()
  get_filename_component(name ${from} NAME)
  file(COPY ${from} DESTINATION ${_bin}/${to})
  set(CORVANE_WINDOWS_RUNTIME ${CORVANE_WINDOWS_RUNTIME} ${to}/${name} PARENT_SCOPE)
endfunction()

foreach(dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
  _corvane_runtime(${_prefix}/runtime/${dll} .)
endforeach()
foreach(module Core Gui Widgets Network WebSockets)
  _corvane_runtime(${_prefix}/bin/Qt6${module}.dll .)
endforeach()
file(GLOB _qcoro ${_prefix}/bin/libQCoro6*.dll)
foreach(dll IN LISTS _qcoro)
  _corvane_runtime(${dll} .)
endforeach()
_corvane_runtime(${_prefix}/plugins/platforms/qwindows.dll platforms)
_corvane_runtime(${_prefix}/plugins/styles/qwindowsvistastyle.dll styles)
_corvane_runtime(${_prefix}/plugins/tls/qschannelbackend.dll tls)
string(REPLACE "./" "" CORVANE_WINDOWS_RUNTIME "${CORVANE_WINDOWS_RUNTIME}")
set(CORVANE_WINDOWS_RUNTIME ${CORVANE_WINDOWS_RUNTIME} CACHE INTERNAL "")
# Only the tests use Qt Test.
if(CORVANE_BUILD_TESTS)
  file(COPY ${_prefix}/bin/Qt6Test.dll DESTINATION ${_bin})
  file(COPY ${_prefix}/plugins/platforms/qoffscreen.dll DESTINATION ${_bin}/platforms)
endif()
# For packaging/windows/package.sh: the runtime files and the version.
list(JOIN CORVANE_WINDOWS_RUNTIME "\n" _lines)
file(WRITE ${CMAKE_BINARY_DIR}/windows-runtime.txt "${_lines}\n")
file(WRITE ${CMAKE_BINARY_DIR}/package-version "${CORVANE_PRODUCT_VERSION}\n")
file(WRITE ${CMAKE_BINARY_DIR}/package-version-numeric "${PROJECT_VERSION}\n")
