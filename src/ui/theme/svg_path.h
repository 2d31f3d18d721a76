#pragma once

#include <QPainterPath>

#include <string_view>

namespace corvane {

// An SVG path's data ("M10 20l5-5q…Z") as a QPainterPath with SVG's fill rule (nonzero).
// Reads the commands M L H V Q T C S Z, absolute and relative, with SVG's number
// syntax ("1.5.5" is 1.5 then .5, "3-2" is 3 then -2) and implicit repeats. Stops at the
// first thing it cannot read (an arc, a missing number) and returns the path up to it;
// `complete`, when given, tells whether it read everything.
QPainterPath svgPathData(std::string_view data, bool *complete = nullptr);

} // namespace corvane
