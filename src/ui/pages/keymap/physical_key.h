#pragma once

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace corvane {

// Which key was pressed, by position: the USB HID usage (page 0x07) of the key that
// produced the event, whatever the active layout prints on it. None for keys this
// table does not know.
std::optional<std::uint16_t> physicalKeyOf(const QKeyEvent &event);

// The native scan code that a key event of this platform carries for a HID usage;
// the inverse of physicalKeyOf, used to build realistic events.
std::optional<std::uint32_t> nativeScanCodeOf(std::uint16_t hidUsage);

// The two native conventions, both available everywhere so either can be checked:
// Windows reports the set 1 make code with the E0 prefix as bit 8 (0x100);
// X11 and Wayland report the evdev key code plus 8.
std::optional<std::uint16_t> hidUsageFromSet1(std::uint32_t scanCode);
std::optional<std::uint16_t> hidUsageFromXkbKeycode(std::uint32_t keycode);
std::optional<std::uint32_t> set1FromHidUsage(std::uint16_t hidUsage);
std::optional<std::uint32_t> xkbKeycodeFromHidUsage(std::uint16_t hidUsage);

} // namespace corvane
