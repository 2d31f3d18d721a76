#pragma once
// The first look at a request, before any WebSocket handshake: where its head ends,
// and what the gate answers it — let in, refused with a status, or handed to the pages.
#include <QByteArray>
#include <QHostAddress>

#include <functional>

namespace corvane {

inline constexpr qsizetype maxRequestHead = 8 * 1024;

// Collects a request head as its bytes arrive, looking at each byte once: a client that
// sends its head a byte at a time costs no more than one that sends it whole.
class HeadScanner {
public:
    enum class State {
        incomplete, // wait for more bytes
        complete,   // head() is the head; rest() came after it (a phone's first frames)
        malformed,  // a line not ended by CR LF: no complete head will ever come
        tooLarge,   // no end of head within maxRequestHead bytes
    };

    State feed(QByteArrayView more);
    State state() const { return m_state; }
    // Bytes still wanted before the head can be judged too large.
    qsizetype room() const { return maxRequestHead + 1 - m_bytes.size(); }
    QByteArray head() const { return m_bytes.left(m_end); }
    QByteArray rest() const { return m_bytes.mid(m_end); }

private:
    QByteArray m_bytes;
    qsizetype m_end = 0;
    State m_state = State::incomplete;
};

// Whether an address is one of this PC's (the one the connection came in on, another
// interface's, or loopback).
using OwnAddressCheck = std::function<bool(const QHostAddress &)>;

struct HeadVerdict {
    enum class Kind {
        refuse,  // answer `status` with an empty body
        upgrade, // a WebSocket handshake that may go on
        request, // anything else: for the pages (which answer 400 to what they do not serve)
    };
    Kind kind = Kind::refuse;
    int status = 400;
    // The request's Host as checked, written anew from what was parsed (never the
    // request's own text): "192.168.1.20:7777", "localhost", "[::1]:7777". Empty when the
    // request named none (HTTP/1.0).
    QByteArray authority;
    // An upgrade that carried an Origin (a page in a browser); apps send none.
    bool origin = false;
};

// Judges a complete head (HeadScanner::head()):
// - the Host must be an IP literal of this PC, or localhost, without a port or with the
//   bound port (400 otherwise: no names, so no DNS rebinding); HTTP/1.1 without Host is 400;
// - an upgrade must be a GET on / (404 elsewhere) with version 13 (426 for another),
//   a 16-byte key (400); with an Origin, exactly http:// and its Host (403 otherwise,
//   "null" included), or https:// and its Host for a head that came over TLS (secure).
HeadVerdict vetRequestHead(const QByteArray &head, const OwnAddressCheck &isOwnAddress, quint16 boundPort,
                           bool secure = false);

// The 101 answer to a head judged an upgrade: the handshake's accept value for its
// key, no subprotocol and no extension.
QByteArray handshakeAnswer(const QByteArray &head);

// A complete response with an empty body that asks the client to close. A 426 names
// the version spoken.
QByteArray emptyResponse(int status);

} // namespace corvane
