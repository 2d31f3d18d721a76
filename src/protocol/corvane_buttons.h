#pragma once

#include "corvane_state.h"

#include <array>
#include <string_view>

namespace corvane {

// One of a controller state's 15 buttons: its key in a phone's JSON and its field in
// CorvaneState. Where a pad carries it is the pad kind's (src/output/pad_kind.h).
struct CorvaneButton {
    std::string_view key;
    bool CorvaneState::*member;
};

// The buttons in the state's wire order. Every place that lists buttons loops over this
// table, so a button is added or renamed in one line.
inline constexpr std::array<CorvaneButton, 15> corvaneButtons{{
    {"a", &CorvaneState::a},
    {"b", &CorvaneState::b},
    {"x", &CorvaneState::x},
    {"y", &CorvaneState::y},
    {"lb", &CorvaneState::lb},
    {"rb", &CorvaneState::rb},
    {"start", &CorvaneState::start},
    {"select", &CorvaneState::select},
    {"home", &CorvaneState::home},
    {"du", &CorvaneState::du},
    {"dd", &CorvaneState::dd},
    {"dl", &CorvaneState::dl},
    {"dr", &CorvaneState::dr},
    {"ls", &CorvaneState::ls},
    {"rs", &CorvaneState::rs},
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
