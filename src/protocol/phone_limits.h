#pragma once
// Numbers the programs and the browser controller page must agree on. The page keeps
// its own copies (connection.js, touchpad.js, index.html); the web tests check them
// against these.

namespace corvane {

// Phones that play at once, numbered 1 to maxPlayers, one virtual controller each.
inline constexpr int maxPlayers = 4;

// The factor applied to each finger movement on a phone's touchpad until the user
// picks another.
inline constexpr double defaultTouchpadSensitivity = 1.5;

} // namespace corvane
