#pragma once
// The first look at a phone's request, before any WebSocket handshake: is the head
// complete, and does it ask for a WebSocket upgrade?
#include <QByteArray>

namespace corvane {

inline constexpr qsizetype maxRequestHead = 8 * 1024;

enum class RequestHead {
    incomplete, // wait for more bytes
    tooLarge,   // no end of head within maxRequestHead bytes
    malformed,  // lines not ended by CR LF: no complete head will ever come
    upgrade,    // GET with Upgrade: websocket and Connection: upgrade, and the handshake's
                // Host, Sec-WebSocket-Version 13 and a 16-byte Sec-WebSocket-Key
    badUpgrade, // asks for an upgrade but lacks or spoils one of those
    notUpgrade,
};

// Looks at the bytes received so far (they stay in the socket for the handshake).
RequestHead classifyRequestHead(const QByteArray &received);

// The 101 answer to a head classified as an upgrade: the handshake's accept value for its
// key, no subprotocol and no extension.
QByteArray handshakeAnswer(const QByteArray &head);

// A complete response with an empty body that asks the client to close.
QByteArray emptyResponse(int status);

} // namespace corvane
