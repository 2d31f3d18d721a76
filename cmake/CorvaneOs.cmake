# OS-dependent code: each concern has a small interface (a header) and one implementation
# file per OS, <concern>_win32.cpp or <concern>_linux.cpp; CMake picks the file, so no
# function body holds an #ifdef for the OS.
if(WIN32)
  set(CORVANE_OS win32)
else()
  set(CORVANE_OS linux)
endif()

# corvane_os_sources(target concern...): adds <concern>_<os>.cpp of each concern.
function(corvane_os_sources target)
  foreach(concern IN LISTS ARGN)
    target_sources(${target} PRIVATE ${concern}_${CORVANE_OS}.cpp)
  endforeach()
endfunction()
