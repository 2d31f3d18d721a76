#pragma once

#include "key_positions.h"

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace corvane {

// Which key was pressed, by position: the USB HID usage (page 0x07) of the key that
// produced the event, whatever the active layout prints on it. None for keys the
// position table does not know.
std::optional<std::uint16_t> physicalKeyOf(const QKeyEvent &event);

// The native scan code that a key event of this platform carries for a HID usage;
// the inverse of physicalKeyOf, used to build realistic events.
std::optional<std::uint32_t> nativeScanCodeOf(std::uint16_t hidUsage);

} // namespace corvane
