#pragma once

#include "corvane_state.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace corvane {

// One of a controller state's 15 buttons: its key in a phone's JSON, its field in
// CorvaneState, and its bit in the 12-byte XUSB report (0: the report has none).
struct CorvaneButton {
    std::string_view key;
    bool CorvaneState::*member;
    std::uint16_t xusbBit;
};

// The buttons in the state's wire order. Every place that lists buttons loops over this
// table, so a button is added or renamed in one line. The bit values are the XUSB
// report's own; the report builder checks them against its declarations at compile time.
inline constexpr std::array<CorvaneButton, 15> corvaneButtons{{
    {"a", &CorvaneState::a, 0x1000},
    {"b", &CorvaneState::b, 0x2000},
    {"x", &CorvaneState::x, 0x4000},
    {"y", &CorvaneState::y, 0x8000},
    {"lb", &CorvaneState::lb, 0x0100},
    {"rb", &CorvaneState::rb, 0x0200},
    {"start", &CorvaneState::start, 0x0010},
    {"select", &CorvaneState::select, 0x0020},
    {"home", &CorvaneState::home, 0x0000}, // the report carries no home button
    {"du", &CorvaneState::du, 0x0001},
    {"dd", &CorvaneState::dd, 0x0002},
    {"dl", &CorvaneState::dl, 0x0004},
    {"dr", &CorvaneState::dr, 0x0008},
    {"ls", &CorvaneState::ls, 0x0040},
    {"rs", &CorvaneState::rs, 0x0080},
}};

// The table's row for a field of the state, or for a JSON key; nullptr when none.
constexpr const CorvaneButton *corvaneButton(bool CorvaneState::*member)
{
    for (const auto &button : corvaneButtons)
        if (button.member == member)
            return &button;
    return nullptr;
}

constexpr const CorvaneButton *corvaneButton(std::string_view key)
{
    for (const auto &button : corvaneButtons)
        if (button.key == key)
            return &button;
    return nullptr;
}

// Whether any of the 15 buttons is held.
constexpr bool anyButtonHeld(const CorvaneState &state)
{
    for (const auto &button : corvaneButtons)
        if (state.*(button.member))
            return true;
    return false;
}

} // namespace corvane
