#pragma once
// Linux key codes (KEY_* of input-event-codes.h) of the key catalogue's entries.
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::uinput {

// The code for a catalogue id ("space" → KEY_SPACE), or none for an id we do not know.
std::optional<std::uint16_t> keyCodeFor(std::string_view catalogueId);

} // namespace corvane::uinput
