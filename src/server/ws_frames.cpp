/*
 * Turns raw client bytes into frame events and builds the server's outgoing frames. feed() joins
 * new bytes to any incomplete frame kept earlier and calls _takeFrame until it returns 0, which
 * means either that more bytes are needed or that the input failed; m_done tells the two apart.
 * Data frames collect in m_message until a final one completes the message, while control frames
 * give their event at once, even between fragments. An error or a close frame sets m_done, and
 * nothing is parsed after that.
 */
#include "ws_frames.h"

#include <cstring>

namespace corvane::ws {

namespace {

// The control opcodes are those with bit 3 set: 0x9 & 0x8 is non-zero, 0x2 & 0x8 is zero.
bool isControl(std::uint8_t opcode)
{
    return opcode & 0x8;
}

bool isKnown(std::uint8_t opcode)
{
    return opcode <= 0x2 || (opcode >= 0x8 && opcode <= 0xA);
}

// The payload XOR the key repeated, eight bytes at a time where possible.
void unmask(const unsigned char *data, const unsigned char *mask, char *out, std::size_t size)
{
    unsigned char key8[8];
    for (int k = 0; k < 8; ++k)
        key8[k] = mask[k & 3];
    // Key and data are both loaded with memcpy, so neither has to be aligned and the machine's
    // byte order cancels out.
    std::uint64_t key;
    std::memcpy(&key, key8, 8);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, data + i, 8);
        chunk ^= key;
        std::memcpy(out + i, &chunk, 8);
    }
    // i is a multiple of 8 here, so i & 3 continues the four-byte key at the right place.
    for (; i < size; ++i)
        out[i] = char(data[i] ^ mask[i & 3]);
}

// Writes the shortest of the three length forms, big-endian. A size of 300 becomes 126, 0x01,
// 0x2C; 125 still fits in the one byte.
void appendLength(std::string &out, std::size_t size, std::uint8_t maskBit)
{
    if (size < 126) {
        out.push_back(char(maskBit | size));
    } else if (size <= 0xffff) {
        out.push_back(char(maskBit | 126));
        out.push_back(char(size >> 8));
        out.push_back(char(size & 0xff));
    } else {
        out.push_back(char(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(char((std::uint64_t(size) >> shift) & 0xff));
    }
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Plain ASCII, eight bytes at a time where possible: phone messages are JSON.
        while (i + 8 <= n) {
            std::uint64_t chunk = 0;
            for (int k = 0; k < 8; ++k)
                chunk |= std::uint64_t(s[i + std::size_t(k)]) << (8 * k);
            // A set top bit in one of the eight bytes means non-ASCII. The loop below then goes
            // one character at a time, trying the fast path again after each.
            if (chunk & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xbf; // the range of the second byte
        if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            if (c == 0xe0)
                low = 0xa0; // no overlong forms
            else if (c == 0xed)
                high = 0x9f; // no surrogates
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            if (c == 0xf0)
                low = 0x90;
            else if (c == 0xf4)
                high = 0x8f; // nothing above U+10FFFF
        } else {
            // Bytes 0x80 to 0xc1 and above 0xf4 cannot begin a character: they are continuation
            // bytes, overlong two-byte forms or values out of range.
            return false;
        }
        // The length test comes first, so a character cut off at the end is rejected before its
        // second byte is read.
        if (i + length > n || s[i + 1] < low || s[i + 1] > high)
            return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

bool isValidCloseCode(std::uint16_t code)
{
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

std::string encodeFrame(Opcode opcode, std::string_view payload, bool final)
{
    std::string out;
    // 10 is the longest header without a mask: two bytes and an eight-byte length.
    out.reserve(payload.size() + 10);
    out.push_back(char((final ? 0x80 : 0x00) | std::uint8_t(opcode)));
    appendLength(out, payload.size(), 0x00);
    out.append(payload);
    return out;
}

std::string encodeClose(std::uint16_t code, std::string_view reason)
{
    std::string payload;
    payload.push_back(char(code >> 8));
    payload.push_back(char(code & 0xff));
    // Two code bytes and 123 of reason make 125, the most a control frame may carry.
    payload.append(reason.substr(0, 123));
    return encodeFrame(Opcode::close, payload);
}

void FrameParser::feed(std::string_view bytes, std::vector<FrameEvent> &events)
{
    if (m_done)
        return;
    // Frames are taken straight from the bytes given; only an incomplete frame's bytes
    // are kept for the next call.
    std::string_view input = bytes;
    if (!m_pending.empty()) {
        m_pending.append(bytes);
        input = m_pending;
    }
    std::size_t taken = 0;
    while (!m_done) {
        const std::size_t used = _takeFrame(input.substr(taken), events);
        if (used == 0)
            break;
        taken += used;
    }
    if (m_done) {
        m_pending.clear();
        return;
    }
    // Still empty means input views the caller's bytes, so the unused tail must be copied.
    // Otherwise input views m_pending itself, and dropping the bytes taken is enough.
    if (m_pending.empty())
        m_pending.assign(input.substr(taken));
    else
        m_pending.erase(0, taken);
}

// Events already found in the same feed() stay ahead of the error. m_pending is left to feed(),
// because the input being parsed may be a view into it.
void FrameParser::_fail(std::uint16_t code, std::vector<FrameEvent> &events)
{
    events.push_back({FrameEvent::Kind::error, {}, code});
    m_done = true;
    m_message.clear();
}

std::size_t FrameParser::_takeFrame(std::string_view input, std::vector<FrameEvent> &events)
{
    const auto *p = reinterpret_cast<const unsigned char *>(input.data());
    const std::size_t available = input.size();
    if (available < 2)
        return 0;
    const bool final = p[0] & 0x80;
    const std::uint8_t opcode = p[0] & 0x0f;
    if (p[0] & 0x70 || !isKnown(opcode) || !(p[1] & 0x80)) {
        // Reserved bits without an extension, an unknown opcode, or an unmasked frame.
        _fail(close_code::protocolError, events);
        return 0;
    }
    std::size_t header = 2;
    std::uint64_t length = p[1] & 0x7f;
    if (length == 126) {
        // An incomplete header changes no state, so the frame can be parsed again from its first
        // byte when more arrives.
        if (available < 4)
            return 0;
        length = std::uint64_t(p[2]) << 8 | p[3];
        header = 4;
        if (length < 126) {
            _fail(close_code::protocolError, events);
            return 0;
        }
    } else if (length == 127) {
        if (available < 10)
            return 0;
        length = 0;
        for (int k = 2; k < 10; ++k)
            length = length << 8 | p[k];
        header = 10;
        // The top bit must be zero, and a length that fits the 16-bit form may not use this one.
        if (length >> 63 || length <= 0xffff) {
            _fail(close_code::protocolError, events);
            return 0;
        }
    }
    if (isControl(opcode)) {
        if (!final || length > 125) {
            _fail(close_code::protocolError, events);
            return 0;
        }
    } else {
        const bool continuing = m_messageOpcode != Opcode::continuation;
        if ((opcode == 0x0) != continuing) {
            // A continuation with no message begun, or a new message inside one.
            _fail(close_code::protocolError, events);
            return 0;
        }
        // Checked on the header, before any of the payload is buffered.
        if (length > m_limits.maxMessageBytes - m_message.size()) {
            // m_message never exceeds the limit, so the subtraction cannot wrap. With 65536
            // allowed and 60000 held, a frame of 5537 bytes fails.
            _fail(close_code::messageTooBig, events);
            return 0;
        }
        // Empty fragments add nothing to the byte count, so they need a bound of their own.
        if (m_fragments + 1 > m_limits.maxFragments) {
            _fail(close_code::policyViolation, events);
            return 0;
        }
    }
    if (available < header + 4 + length)
        return 0;

    const unsigned char *mask = p + header;
    const unsigned char *data = mask + 4;
    std::string payload(std::size_t(length), '\0');
    unmask(data, mask, payload.data(), payload.size());
    const std::size_t used = header + 4 + std::size_t(length);

    switch (Opcode(opcode)) {
    case Opcode::ping:
        events.push_back({FrameEvent::Kind::ping, std::move(payload)});
        return used;
    case Opcode::pong:
        events.push_back({FrameEvent::Kind::pong, std::move(payload)});
        return used;
    case Opcode::close: {
        if (payload.size() == 1) {
            _fail(close_code::protocolError, events);
            return 0;
        }
        std::uint16_t code = close_code::noStatus;
        if (payload.size() >= 2) {
            // Big-endian: 0x03 0xE8 gives 1000.
            code = std::uint16_t(std::uint8_t(payload[0]) << 8 | std::uint8_t(payload[1]));
            if (!isValidCloseCode(code)) {
                _fail(close_code::protocolError, events);
                return 0;
            }
            if (!isValidUtf8(std::string_view(payload).substr(2))) {
                _fail(close_code::invalidPayload, events);
                return 0;
            }
            payload.erase(0, 2);
        }
        events.push_back({FrameEvent::Kind::close, std::move(payload), code});
        // Bytes behind the close frame are dropped by feed().
        m_done = true;
        return used;
    }
    default:
        break;
    }

    // Continuation frames keep the opcode of the first frame, which decides between text and
    // binary at the end.
    if (opcode != 0x0)
        m_messageOpcode = Opcode(opcode);
    ++m_fragments;
    if (m_message.empty() && final)
        m_message = std::move(payload); // the usual case: one frame, no copy
    else
        m_message.append(payload);
    if (!final)
        return used;
    const bool text = m_messageOpcode == Opcode::text;
    m_messageOpcode = Opcode::continuation;
    m_fragments = 0;
    // Checked on the whole message, since a character may be split between two fragments.
    if (text && !isValidUtf8(m_message)) {
        _fail(close_code::invalidPayload, events);
        return 0;
    }
    events.push_back({text ? FrameEvent::Kind::text : FrameEvent::Kind::binary, std::move(m_message)});
    // A moved-from string has no guaranteed content; the next message's size check and the move
    // above need it empty.
    m_message.clear();
    return used;
}

} // namespace corvane::ws
