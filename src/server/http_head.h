#pragma once
// The first look at a phone's request, before any WebSocket handshake: is the head
// complete, and does it ask for a WebSocket upgrade?
#include <QByteArray>

namespace corvane {

inline constexpr qsizetype maxRequestHead = 8 * 1024;
inline constexpr int requestHeadTimeoutMs = 5000;

enum class RequestHead {
    incomplete, // wait for more bytes
    tooLarge,   // no end of head within maxRequestHead bytes
    upgrade,    // GET with Upgrade: websocket and Connection: upgrade
    notUpgrade,
};

// Looks at the bytes received so far (they stay in the socket for the handshake).
RequestHead classifyRequestHead(const QByteArray &received);

// A complete response with an empty body that asks the client to close.
QByteArray emptyResponse(int status);

} // namespace corvane
