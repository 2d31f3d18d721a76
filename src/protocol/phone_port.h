#pragma once
// The fixed ports of the phone protocol: phones connect to the WebSocket endpoint on
// phonePort and listen for the server's beacon on beaconPort.
#include <cstdint>

namespace corvane {

inline constexpr std::uint16_t phonePort = 7777;
inline constexpr std::uint16_t beaconPort = 7778;

} // namespace corvane
