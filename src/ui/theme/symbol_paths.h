#pragma once
// The outlines of the window's symbols, generated from assets/icons/symbols/*.svg at
// configure time (cmake/CorvaneSymbols.cmake).
#include <cstddef>

namespace corvane::icons {

struct SymbolPath {
    const char *name; // the SVG file's name without extension
    struct {
        double x, y, width, height;
    } viewBox;
    const char *data; // SVG path data
};

extern const SymbolPath symbolPaths[];
extern const std::size_t symbolPathCount;

} // namespace corvane::icons
