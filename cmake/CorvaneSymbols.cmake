# corvane_symbol_table(<output.cpp> <svg files…>)
# Writes a C++ table of the symbols' outlines (name, view box, path data) from the SVG
# files, so that the window draws them with QPainter and needs no SVG library. Each file
# must hold one <path> with the default fill rule and no transform, in the path commands
# the drawing code reads (M L H V Q T C S Z, absolute or relative). Runs at configure
# time; editing a symbol re-runs it.
function(corvane_symbol_table output)
  set(rows "")
  foreach(svg IN LISTS ARGN)
    get_filename_component(name ${svg} NAME_WE)
    file(READ ${svg} text)
    string(REGEX MATCHALL "<path[ >]" paths "${text}")
    list(LENGTH paths path_count)
    if(NOT path_count EQUAL 1 OR text MATCHES "fill-rule|transform|<g[ >]|stroke=")
      message(FATAL_ERROR "${svg}: one plain <path> expected")
    endif()
    if(NOT text MATCHES "viewBox=\"([-0-9. ]+)\"")
      message(FATAL_ERROR "${svg}: no viewBox")
    endif()
    string(REGEX REPLACE " +" ", " view "${CMAKE_MATCH_1}")
    if(NOT text MATCHES "<path[^>]* d=\"([^\"]+)\"")
      message(FATAL_ERROR "${svg}: no path data")
    endif()
    set(data "${CMAKE_MATCH_1}")
    if(data MATCHES "[^-+0-9.eE ,\t\nMmLlHhVvQqTtCcSsZz]")
      message(FATAL_ERROR "${svg}: path commands the drawing code does not read")
    endif()
    string(APPEND rows "    {\"${name}\", {${view}}, \"${data}\"},\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${svg})
  endforeach()
  file(CONFIGURE OUTPUT ${output} @ONLY CONTENT
"// Generated from assets/icons/symbols/*.svg by cmake/CorvaneSymbols.cmake: do not edit.
#include \"symbol_paths.h\"

namespace corvane::icons {

const SymbolPath symbolPaths[] = {
@rows@};

const std::size_t symbolPathCount = sizeof symbolPaths / sizeof symbolPaths[0];

} // namespace corvane::icons
")
endfunction()
