#pragma once
// WebSocket framing for the server side (RFC 6455), with no I/O: an incremental parser
// of what a client sends and an encoder of what the server sends. The connection code
// feeds it the bytes a socket read returned and acts on the events it gives back; on
// an error event it sends the close frame with the given code and stops reading.
//
// The rules a server must enforce are enforced here: every client frame masked, no
// reserved bits (no extension is ever negotiated), known opcodes only, control frames
// final and at most 125 bytes, continuation frames only inside a fragmented message,
// minimal length encodings, valid close codes, text (and close reasons) valid UTF-8.
// Bounds on the message size and on the fragments per message keep a client from
// making the server buffer without end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ws {

enum class Opcode : std::uint8_t {
    continuation = 0x0,
    text = 0x1,
    binary = 0x2,
    close = 0x8,
    ping = 0x9,
    pong = 0xA,
};

// Close codes the server sends (RFC 6455, 7.4.1).
namespace close_code {
inline constexpr std::uint16_t normal = 1000;
inline constexpr std::uint16_t goingAway = 1001;
inline constexpr std::uint16_t protocolError = 1002;
inline constexpr std::uint16_t noStatus = 1005; // reported for a close frame without a code; never sent
inline constexpr std::uint16_t invalidPayload = 1007;
inline constexpr std::uint16_t policyViolation = 1008;
inline constexpr std::uint16_t messageTooBig = 1009;
inline constexpr std::uint16_t tryAgainLater = 1013;
} // namespace close_code

struct FrameLimits {
    std::size_t maxMessageBytes = 64 * 1024; // a whole message, all its fragments together
    std::size_t maxFragments = 64;           // data frames per message
};

struct FrameEvent {
    enum class Kind { text, binary, ping, pong, close, error };
    Kind kind;
    std::string payload;         // the message; ping/pong data; the close reason
    std::uint16_t closeCode = 0; // close: the client's code (noStatus when it gave none);
                                 // error: the code to close the connection with
};

class FrameParser {
public:
    explicit FrameParser(FrameLimits limits = {}) : m_limits(limits) {}

    // Takes the next bytes from the client and appends every event they complete to
    // `events`. After an error event (and after a close frame) further input is ignored.
    void feed(std::string_view bytes, std::vector<FrameEvent> &events);
    bool done() const { return m_done; }

private:
    // One frame from the start of the input, if it is complete: handled, and the bytes
    // it took returned (0: incomplete, or the input failed).
    std::size_t _takeFrame(std::string_view input, std::vector<FrameEvent> &events);
    void _fail(std::uint16_t code, std::vector<FrameEvent> &events);

    FrameLimits m_limits;
    std::string m_pending;      // bytes of frames not complete yet
    std::string m_message;      // the fragments so far of the message being assembled
    Opcode m_messageOpcode = Opcode::continuation; // continuation: no message in progress
    std::size_t m_fragments = 0;
    bool m_done = false;
};

// One unmasked server frame. Control frames must be final with at most 125 bytes.
std::string encodeFrame(Opcode opcode, std::string_view payload, bool final = true);
// A close frame with the code and (valid UTF-8, at most 123 bytes) reason.
std::string encodeClose(std::uint16_t code, std::string_view reason = {});

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);
// Whether a client may close with this code (1000-1003, 1007-1014, 3000-4999).
bool isValidCloseCode(std::uint16_t code);

} // namespace corvane::ws
