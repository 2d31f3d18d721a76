#pragma once

#include "corvane_state.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvane {

// The mappable controller inputs, in declaration order.
enum class PadInput {
    a, b, x, y, lb, rb, lt, rt, du, dd, dl, dr, start, select, home,
    lsUp, lsDown, lsLeft, lsRight, ls, rsUp, rsDown, rsLeft, rsRight, rs,
};

inline constexpr std::array<PadInput, 25> allPadInputs = {
    PadInput::a,      PadInput::b,       PadInput::x,      PadInput::y,
    PadInput::lb,     PadInput::rb,      PadInput::lt,     PadInput::rt,
    PadInput::du,     PadInput::dd,      PadInput::dl,     PadInput::dr,
    PadInput::start,  PadInput::select,  PadInput::home,   PadInput::lsUp,
    PadInput::lsDown, PadInput::lsLeft,  PadInput::lsRight, PadInput::ls,
    PadInput::rsUp,   PadInput::rsDown,  PadInput::rsLeft, PadInput::rsRight,
    PadInput::rs,
};

std::string_view padInputName(PadInput input);
std::optional<PadInput> padInputFromName(std::string_view name);

// Whether the input counts as held in the state (strict thresholds at 0.5; a value
// that is not a number activates nothing).
bool isActive(PadInput input, const CorvaneState &state);

enum class OutputMode { controller, keyboard, both };

std::string_view outputModeName(OutputMode mode);
std::optional<OutputMode> outputModeFromName(std::string_view name);

} // namespace corvane
