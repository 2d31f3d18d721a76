#pragma once

#include "pad_input.h"

#include <span>
#include <string_view>
#include <vector>

namespace corvane {

// One group card of the key mapping page.
struct BindingGroup {
    std::string_view title;
    std::vector<PadInput> inputs;
};

// The five groups in page order: Buttons, Left stick, Right stick, D-Pad, Menu.
std::span<const BindingGroup> bindingGroups();

// Number of group columns for the panel width: 3 from 900, 2 from 560, else 1.
int bindingColumnCount(int width);

// Which groups (by index) stand in each column, top to bottom.
std::vector<std::vector<int>> bindingColumns(int columnCount);

// Whether the three mode tiles stand in one row (from 560) or are stacked.
bool modeTilesInRow(int width);

// The row label of an input ("A", "L-Stick Up", "Guide", …).
std::string_view padInputLabel(PadInput input);

} // namespace corvane
