/*
 * Holds the fixed content and the width rules of the key mapping page. A width gives a column
 * count, the count gives lists of group indexes, and these point into the table of
 * bindingGroups(), whose inputs get their text from padInputLabel(). The order of the table is
 * therefore part of the layout.
 */
#include "binding_layout.h"

#include "metrics.h"

namespace corvane {

// The table is static, so the returned span stays valid after the call.
std::span<const BindingGroup> bindingGroups()
{
    using P = PadInput;
    static const BindingGroup groups[] = {
        {"Buttons", {P::a, P::b, P::x, P::y, P::lb, P::rb, P::lt, P::rt}},
        {"Left stick", {P::lsUp, P::lsDown, P::lsLeft, P::lsRight, P::ls}},
        {"Right stick", {P::rsUp, P::rsDown, P::rsLeft, P::rsRight, P::rs}},
        {"D-Pad", {P::du, P::dd, P::dl, P::dr}},
        {"Menu", {P::start, P::select, P::home}},
    };
    return groups;
}

int bindingColumnCount(int width)
{
    // The wider limit is tested first, since such a width passes the lower one too.
    if (width >= metrics::bindingThreeColumnsFrom)
        return 3;
    if (width >= metrics::bindingTwoColumnsFrom)
        return 2;
    return 1;
}

// Each case must name every group index exactly once. The split balances the rows: three columns
// hold 8, 5 + 4 and 5 + 3 inputs, two hold 8 + 4 and 5 + 5 + 3.
std::vector<std::vector<int>> bindingColumns(int columnCount)
{
    switch (columnCount) {
    case 3: return {{0}, {1, 3}, {2, 4}};
    case 2: return {{0, 3}, {1, 2, 4}};
    default: return {{0, 1, 2, 3, 4}};
    }
}

bool modeTilesInRow(int width) { return width >= metrics::modeTilesInRowFrom; }

std::string_view padInputLabel(PadInput input)
{
    switch (input) {
    case PadInput::a: return "A";
    case PadInput::b: return "B";
    case PadInput::x: return "X";
    case PadInput::y: return "Y";
    case PadInput::lb: return "LB";
    case PadInput::rb: return "RB";
    case PadInput::lt: return "LT";
    case PadInput::rt: return "RT";
    case PadInput::du: return "D-Pad Up";
    case PadInput::dd: return "D-Pad Down";
    case PadInput::dl: return "D-Pad Left";
    case PadInput::dr: return "D-Pad Right";
    case PadInput::start: return "Start";
    case PadInput::select: return "Back";
    case PadInput::home: return "Guide";
    case PadInput::lsUp: return "L-Stick Up";
    case PadInput::lsDown: return "L-Stick Down";
    case PadInput::lsLeft: return "L-Stick Left";
    case PadInput::lsRight: return "L-Stick Right";
    case PadInput::ls: return "L-Stick Click";
    case PadInput::rsUp: return "R-Stick Up";
    case PadInput::rsDown: return "R-Stick Down";
    case PadInput::rsLeft: return "R-Stick Left";
    case PadInput::rsRight: return "R-Stick Right";
    case PadInput::rs: return "R-Stick Click";
    }
    // Reached only by a value that matches no case; its label is empty.
    return {};
}

} // namespace corvane
