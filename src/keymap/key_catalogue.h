#pragma once

#include "key_positions.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace corvane {

// One mappable keyboard key. Entries exist once, in the catalogue, and are compared by
// identity (pointer); nobody copies them. Their codes come from the key position table.
struct KeyDef {
    std::string_view id;    // stored in the bindings
    std::string_view label; // shown on a key cap (UTF-8)
    std::uint16_t physicalKey; // USB HID usage on the Keyboard/Keypad page (0x07)
    std::uint16_t scanCode;    // set 1 make code, used for injection
    bool extended;             // sent with the E0 prefix
    std::uint16_t evdevCode;   // Linux input event code, used for injection there

    explicit constexpr KeyDef(const KeyPosition &position)
        : id(position.id), label(position.label), physicalKey(position.hid), scanCode(position.scanCode()),
          extended(position.extended()), evdevCode(position.evdev)
    {
    }
    KeyDef(const KeyDef &) = delete;
    KeyDef &operator=(const KeyDef &) = delete;
};

// The 97 entries in catalogue order.
std::span<const KeyDef *const> supportedKeys();

// The entry with that id, or nullptr.
const KeyDef *keysById(std::string_view id);

// The entry for that physical key (HID usage, page 0x07), or nullptr.
const KeyDef *keysByPhysical(std::uint16_t hidUsage);

} // namespace corvane
