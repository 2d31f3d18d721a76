#pragma once
// Where each key of a full-size PC keyboard sits, in every numbering this program meets:
// one row per key, the only place these codes are written.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace corvane {

struct KeyPosition {
    std::string_view id;    // the key catalogue's id; empty for keys that cannot be mapped
    std::string_view label; // shown on a key cap (UTF-8)
    std::uint16_t hid;      // USB HID usage on the Keyboard/Keypad page (0x07)
    std::uint16_t set1;     // set 1 make code; 0x100 marks the E0 prefix
    std::uint16_t evdev;    // Linux input event code (KEY_*)

    constexpr std::uint8_t scanCode() const { return static_cast<std::uint8_t>(set1 & 0xFFu); }
    constexpr bool extended() const { return (set1 & 0x100u) != 0; }
};

// Every row: the catalogue's keys first, in catalogue order, then the keys that are
// recognised (and refused) rather than misread.
std::span<const KeyPosition> keyPositions();

// The two native conventions of key events, both available everywhere so either can be
// checked: Windows reports the set 1 make code with the E0 prefix as bit 8 (0x100);
// X11 and Wayland report the evdev key code plus 8.
std::optional<std::uint16_t> hidUsageFromSet1(std::uint32_t scanCode);
std::optional<std::uint16_t> hidUsageFromXkbKeycode(std::uint32_t keycode);
std::optional<std::uint32_t> set1FromHidUsage(std::uint16_t hidUsage);
std::optional<std::uint32_t> xkbKeycodeFromHidUsage(std::uint16_t hidUsage);

} // namespace corvane
