#include "pad_input.h"

#include "corvane_buttons.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 25> padInputNames = {
    "a",    "b",      "x",      "y",       "lb",   "rb",   "lt",     "rt",     "du",
    "dd",   "dl",     "dr",     "start",   "select", "home", "lsUp", "lsDown", "lsLeft",
    "lsRight", "ls",  "rsUp",   "rsDown",  "rsLeft", "rsRight", "rs",
};

// Each input's field when it is one of the state's buttons (its name is the button's
// JSON key), else nullptr.
constexpr auto padInputButtons = [] {
    std::array<bool CorvaneState::*, padInputNames.size()> members{};
    // Compared by value, not through a looked-up pointer: a pointer compared with null
    // is not a constant expression in sanitizer builds.
    for (std::size_t i = 0; i < members.size(); ++i)
        for (const CorvaneButton &button : corvaneButtons)
            if (button.key == padInputNames[i])
                members[i] = button.member;
    return members;
}();
static_assert(std::count(padInputButtons.begin(), padInputButtons.end(), nullptr)
              == padInputButtons.size() - corvaneButtons.size());

constexpr std::array<std::string_view, 3> outputModeNames = {"controller", "keyboard", "both"};

// Strict thresholds; NaN compares false everywhere, so it activates nothing.
bool above(double v, double t) { return v > t; }
bool below(double v, double t) { return v < t; }

} // namespace

std::string_view padInputName(PadInput input)
{
    return padInputNames[static_cast<std::size_t>(input)];
}

std::optional<PadInput> padInputFromName(std::string_view name)
{
    for (std::size_t i = 0; i < padInputNames.size(); ++i)
        if (padInputNames[i] == name)
            return static_cast<PadInput>(i);
    return std::nullopt;
}

bool isActive(PadInput input, const CorvaneState &s)
{
    if (const auto member = padInputButtons[static_cast<std::size_t>(input)])
        return s.*member;
    switch (input) {
    case PadInput::lt: return above(s.lt, 0.5);
    case PadInput::rt: return above(s.rt, 0.5);
    case PadInput::lsUp: return below(s.ly, -0.5);
    case PadInput::lsDown: return above(s.ly, 0.5);
    case PadInput::lsLeft: return below(s.lx, -0.5);
    case PadInput::lsRight: return above(s.lx, 0.5);
    case PadInput::rsUp: return below(s.ry, -0.5);
    case PadInput::rsDown: return above(s.ry, 0.5);
    case PadInput::rsLeft: return below(s.rx, -0.5);
    case PadInput::rsRight: return above(s.rx, 0.5);
    default: break; // the buttons, answered above
    }
    return false;
}

std::string_view outputModeName(OutputMode mode)
{
    return outputModeNames[static_cast<std::size_t>(mode)];
}

std::optional<OutputMode> outputModeFromName(std::string_view name)
{
    for (std::size_t i = 0; i < outputModeNames.size(); ++i)
        if (outputModeNames[i] == name)
            return static_cast<OutputMode>(i);
    return std::nullopt;
}

} // namespace corvane
