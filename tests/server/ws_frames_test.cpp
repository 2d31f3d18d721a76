// Server-side WebSocket framing: what a client may send, what it may not (and the close
// code the server answers with), and the server's own frames.
#include "ws_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane::ws;
using Kind = FrameEvent::Kind;

namespace {

// A client frame: first byte as given, masked payload, the length in the given width
// (0: the shortest, 2: 16 bits, 8: 64 bits). `lengthOverride` puts another length in
// the header than the payload has.
constexpr std::uint64_t payloadLength = ~std::uint64_t(0);

// Writes the frame in wire order: first byte, length field, key if masked, then payload. The
// override changes just the header, and the payload is appended as given, so a header can promise
// bytes that never follow.
std::string clientFrame(std::uint8_t first, const std::string &payload, int width = 0, bool masked = true,
                        std::uint64_t lengthOverride = payloadLength)
{
    // The all-ones value stands for "no override", so that one length cannot be requested through
    // this parameter.
    const std::uint64_t length = lengthOverride != payloadLength ? lengthOverride : payload.size();
    const std::uint8_t maskBit = masked ? 0x80 : 0x00;
    std::string out(1, char(first));
    // The low seven bits hold a length directly only up to 125, because 126 and 127 announce a
    // longer field. A masked 10-byte payload gives 0x80 | 10 = 0x8A.
    if (width == 0 && length < 126) {
        out.push_back(char(maskBit | length));
    } else if (width == 0 ? length <= 0xffff : width == 2) {
        // Width 2 comes here even for a length that would fit in seven bits, which is how the
        // non-shortest encodings are built. The length goes high byte first: 200 becomes 00 C8.
        out.push_back(char(maskBit | 126));
        out.push_back(char(length >> 8));
        out.push_back(char(length & 0xff));
    } else {
        // Eight bytes, highest first: 65536 becomes 00 00 00 00 00 01 00 00.
        out.push_back(char(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(char((length >> shift) & 0xff));
    }
    // A fixed key keeps the frames the same from run to run. XOR with the same key restores the
    // payload, so the tests can compare against plain text.
    const char key[4] = {'\x37', '\xfa', '\x21', '\x3d'};
    if (masked)
        out.append(key, 4);
    // The key index starts at 0 again for each frame, fragments included: "hi" becomes 0x68 ^ 0x37
    // = 0x5F, then 0x69 ^ 0xFA = 0x93.
    for (std::size_t i = 0; i < payload.size(); ++i)
        out.push_back(masked ? char(payload[i] ^ key[i % 4]) : payload[i]);
    return out;
}

std::string closePayload(std::uint16_t code, const std::string &reason = {})
{
    // The code goes high byte first, ahead of the reason: 1001 is 0x03E9, so 03 E9. The braces
    // matter, as they make a string of these two characters; parentheses would pick the
    // count-and-character constructor.
    return std::string{char(code >> 8), char(code & 0xff)} + reason;
}

// Uses a new parser for each call, so an error or a half-read message in one case cannot affect
// the next. All bytes arrive in a single feed; the split test covers the others.
std::vector<FrameEvent> parse(const std::string &bytes, FrameLimits limits = {})
{
    FrameParser parser(limits);
    std::vector<FrameEvent> events;
    parser.feed(bytes, events);
    return events;
}

// One row of the table below: the name labels a failure, and the code is the one expected on the
// final error event.
struct Malformed {
    const char *name;
    std::string bytes;
    std::uint16_t code;
};

} // namespace

TEST(WsFrames, MalformedClientInputEndsWithTheRightCloseCode)
{
    const std::string text = "{\"a\":true}";
    // The reserved-bit rows add one bit to 0x81: 0x40 gives 0xC1, 0x20 gives 0xA1, 0x10 gives
    // 0x91. The 2^40 row keeps ten bytes, two of header and eight of length, so the refusal has to
    // come from the length alone, before key or payload. The two 40000-byte fragments total 80000
    // and rely on the default limit being lower than that.
    const std::vector<Malformed> cases = {
        {"unmasked frame", clientFrame(0x81, text, 0, false), close_code::protocolError},
        {"RSV1 without an extension", clientFrame(0xC1, text), close_code::protocolError},
        {"RSV2", clientFrame(0xA1, text), close_code::protocolError},
        {"RSV3", clientFrame(0x91, text), close_code::protocolError},
        {"reserved data opcode", clientFrame(0x83, text), close_code::protocolError},
        {"reserved control opcode", clientFrame(0x8B, text), close_code::protocolError},
        {"fragmented ping", clientFrame(0x09, "x"), close_code::protocolError},
        {"ping over 125 bytes", clientFrame(0x89, std::string(126, 'p')), close_code::protocolError},
        {"continuation with no message", clientFrame(0x80, text), close_code::protocolError},
        {"new message inside a fragmented one", clientFrame(0x01, "{") + clientFrame(0x81, text),
         close_code::protocolError},
        {"16-bit length for a short payload", clientFrame(0x81, text, 2), close_code::protocolError},
        {"64-bit length for a 16-bit payload", clientFrame(0x81, std::string(200, 'a'), 8), close_code::protocolError},
        {"64-bit length with the top bit set", clientFrame(0x82, "", 8, true, std::uint64_t(1) << 63), close_code::protocolError},
        {"header announcing more than the limit", clientFrame(0x82, "", 8, true, std::uint64_t(1) << 40).substr(0, 10),
         close_code::messageTooBig},
        {"fragments adding up past the limit",
         clientFrame(0x01, std::string(40000, 'a')) + clientFrame(0x80, std::string(40000, 'a')),
         close_code::messageTooBig},
        {"invalid UTF-8 text", clientFrame(0x81, "{\"a\":\"\xc0\xaf\"}"), close_code::invalidPayload},
        {"UTF-8 cut between the last fragments", clientFrame(0x01, "\xe2\x82") + clientFrame(0x80, "x"),
         close_code::invalidPayload},
        {"close with a 1-byte payload", clientFrame(0x88, "\x03"), close_code::protocolError},
        {"close code 999", clientFrame(0x88, closePayload(999)), close_code::protocolError},
        {"close code 1004", clientFrame(0x88, closePayload(1004)), close_code::protocolError},
        {"close code 1005 (never sent)", clientFrame(0x88, closePayload(1005)), close_code::protocolError},
        {"close code 1006 (never sent)", clientFrame(0x88, closePayload(1006)), close_code::protocolError},
        {"close code 2999", clientFrame(0x88, closePayload(2999)), close_code::protocolError},
        {"close code 5000", clientFrame(0x88, closePayload(5000)), close_code::protocolError},
        {"close reason not UTF-8", clientFrame(0x88, closePayload(1000, "\xff")), close_code::invalidPayload},
    };
    for (const Malformed &c : cases) {
        SCOPED_TRACE(c.name);
        const auto events = parse(c.bytes);
        // back() on an empty vector is undefined, so this must stop the test first. It also skips
        // the remaining rows, whereas the EXPECT lines let them run.
        ASSERT_FALSE(events.empty());
        // Looks at the last event alone, so a row may yield other events before its error.
        EXPECT_EQ(events.back().kind, Kind::error);
        EXPECT_EQ(events.back().closeCode, c.code);
    }
}

TEST(WsFrames, TooManyFragmentsIsRefusedBeforeTheMessageEnds)
{
    std::string bytes = clientFrame(0x01, "a");
    for (int i = 0; i < 4; ++i)
        bytes += clientFrame(0x00, "a");
    // Five one-byte fragments against a limit of four. Their total is far below 1024, so size
    // cannot be the cause, and none of them carries the final bit.
    const auto events = parse(bytes, FrameLimits{1024, 4});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::error);
    EXPECT_EQ(events[0].closeCode, close_code::policyViolation);
}

TEST(WsFrames, MessagesPingsAndCloseInOrder)
{
    // A fragmented text message with a ping between its fragments, a binary message,
    // then a close; what follows the close is not read.
    const std::string bytes = clientFrame(0x01, "{\"lx\":") + clientFrame(0x89, "hi") +
                              clientFrame(0x00, "0.5") + clientFrame(0x80, "}") + clientFrame(0x82, "\x01\x02") +
                              clientFrame(0x8A, "") + clientFrame(0x88, closePayload(1001, "bye")) +
                              clientFrame(0x81, "after");
    const auto events = parse(bytes);
    // Eight frames give five events: three fragments merge into one text, and the frame after the
    // close gives none.
    ASSERT_EQ(events.size(), 5u);
    // The ping is reported first although its frame came second, because the text is complete only
    // with its last fragment.
    EXPECT_EQ(events[0].kind, Kind::ping);
    EXPECT_EQ(events[0].payload, "hi");
    EXPECT_EQ(events[1].kind, Kind::text);
    EXPECT_EQ(events[1].payload, "{\"lx\":0.5}");
    EXPECT_EQ(events[2].kind, Kind::binary);
    EXPECT_EQ(events[2].payload, std::string("\x01\x02"));
    EXPECT_EQ(events[3].kind, Kind::pong);
    EXPECT_EQ(events[4].kind, Kind::close);
    EXPECT_EQ(events[4].closeCode, 1001);
    // The two code bytes are taken off, leaving just the reason.
    EXPECT_EQ(events[4].payload, "bye");
    // An empty close payload is legal and carries no code, so the event reports noStatus instead.
    EXPECT_EQ(parse(clientFrame(0x88, "")).at(0).closeCode, close_code::noStatus);
}

TEST(WsFrames, AnySplitOfTheStreamGivesTheSameMessages)
{
    // Lengths at each boundary of the length encodings, and a text with multi-byte
    // characters cut across fragments (valid once whole).
    const std::vector<std::string> payloads = {"", std::string(125, 'a'), std::string(126, 'b'),
                                               std::string(65535, 'c'), std::string(65536, 'd')};
    std::string bytes;
    for (const auto &p : payloads)
        bytes += clientFrame(0x82, p);
    // The first fragment ends after C3, the first half of a two-byte character, so it must not be
    // judged invalid on its own.
    bytes += clientFrame(0x01, "caf\xc3") + clientFrame(0x80, "\xa9 \xf0\x9f\x8e\xae");
    // The limit has to admit the largest payload, 65536 bytes.
    const FrameLimits limits{70000, 64};

    // Chunks of one byte cut inside each header, length field and key; the last size delivers the
    // whole stream at once.
    for (std::size_t chunk : {std::size_t(1), std::size_t(3), std::size_t(4096), bytes.size()}) {
        SCOPED_TRACE(chunk);
        FrameParser parser(limits);
        std::vector<FrameEvent> events;
        // The same parser and event list serve all chunks, so progress must survive between feeds.
        // substr shortens the final chunk to what is left.
        for (std::size_t at = 0; at < bytes.size(); at += chunk)
            parser.feed(std::string_view(bytes).substr(at, chunk), events);
        // The extra event is the fragmented text. The empty payload must produce an event too.
        ASSERT_EQ(events.size(), payloads.size() + 1);
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            EXPECT_EQ(events[i].kind, Kind::binary);
            EXPECT_EQ(events[i].payload, payloads[i]);
        }
        EXPECT_EQ(events.back().kind, Kind::text);
        EXPECT_EQ(events.back().payload, "caf\xc3\xa9 \xf0\x9f\x8e\xae");
    }
}

TEST(WsFrames, ServerFramesAreUnmaskedWithTheShortestLength)
{
    // The explicit sizes keep zero bytes in the expected strings, which a plain literal conversion
    // would cut at the first one.
    EXPECT_EQ(encodeFrame(Opcode::text, "hi"), std::string("\x81\x02hi", 4));
    EXPECT_EQ(encodeFrame(Opcode::pong, ""), std::string("\x8a\x00", 2));
    // Passing false clears the final bit, turning 0x82 into 0x02.
    EXPECT_EQ(encodeFrame(Opcode::binary, "x", false), std::string("\x02\x01x", 3));
    EXPECT_EQ(encodeFrame(Opcode::binary, std::string(125, 'a')).substr(0, 2), std::string("\x82\x7d", 2));
    // 126 is the first length needing the 16-bit form: marker 7E, then 00 7E.
    EXPECT_EQ(encodeFrame(Opcode::binary, std::string(126, 'a')).substr(0, 4), std::string("\x82\x7e\x00\x7e", 4));
    EXPECT_EQ(encodeFrame(Opcode::binary, std::string(65536, 'a')).substr(0, 10),
              std::string("\x82\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10));
    EXPECT_EQ(encodeClose(close_code::protocolError), std::string("\x88\x02\x03\xea", 4));
    // The length 4 counts two code bytes and two of reason; 1000 is 03 E8.
    EXPECT_EQ(encodeClose(close_code::normal, "ok"), std::string("\x88\x04\x03\xe8ok", 6));
}

TEST(WsFrames, Utf8Validation)
{
    // The rows sit on both sides of the limits: F4 8F BF BF is the last code point and F4 90 80 80
    // the first one past it.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"plain ascii text, longer than eight bytes", true},
        {"\xc3\xa9", true},                  // é
        {"\xe2\x82\xac", true},              // €
        {"\xf0\x9f\x8e\xae", true},          // U+1F3AE
        {"\xf4\x8f\xbf\xbf", true},          // U+10FFFF
        {"\x80", false},                     // lone continuation byte
        {"\xc0\xaf", false},                 // overlong '/'
        {"\xe0\x80\xaf", false},             // overlong
        {"\xed\xa0\x80", false},             // surrogate U+D800
        {"\xf4\x90\x80\x80", false},         // above U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"ascii then cut \xe2\x82", false},  // truncated
        {"\xe2\x28\xa1", false},             // bad continuation
    };
    // PrintToString escapes the unprintable bytes, so a failing row can be recognised in the
    // output.
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(isValidUtf8(text), valid) << testing::PrintToString(text);
}
