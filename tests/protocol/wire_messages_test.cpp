/*
 * Checks the message format shared by the phone and the server: how each message is written, how
 * it is read back, and which frames reach which handler. The samples pair message values with
 * their expected text, and the table tests hold both against the entries' keys, order, sizes and
 * senders. The parser tests then feed malformed or borderline text to single readers, which answer
 * with an empty result. The dispatch test sends raw frames through both phone stages and compares
 * what a recording handler was given.
 */
#include "wire_messages.h"

#include "phone_limits.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

using namespace corvane;

namespace {

// These have the form the hello reader accepts: 64 lowercase hex characters. digest0 is 63 zeros
// and an f, so it is 64 long too.
const std::string digestA(64, 'a');
const std::string digestB(64, 'b');
const std::string digest0 = std::string(63, '0') + "f";

// One message of every type, as its sender writes it.
struct Sample {
    WireMessage message;
    std::string text;
};

// A new message type needs a sample here, or the coverage count in the first test fails. Hello
// appears twice, without and with next and pair, because those two keys are left out of the text
// when empty.
std::vector<Sample> samples()
{
    // The state's expected text comes from toJson itself, so its sample shows that the encoder
    // agrees with toJson and that the text reads back, not what the text looks like.
    CorvaneState state;
    state.lx = 0.5;
    state.rt = 1;
    state.a = state.dr = true;
    return {
        {state, state.toJson()},
        {MouseDelta{2.5, -3, true, false, 1}, R"({"type":"mouse","dx":2.5,"dy":-3.0,"ld":true,"rd":false,"sc":1.0})"},
        {Hello{digestA, digestB, digest0, digestA, {}, {}},
         R"({"type":"hello","id":")" + digestA + R"(","anchor":")" + digestB + R"(","link":")" + digest0
             + R"(","proof":")" + digestA + R"("})"},
        {Hello{digestA, digestA, digestA, digestA, digestB, digest0},
         R"({"type":"hello","id":")" + digestA + R"(","anchor":")" + digestA + R"(","link":")" + digestA
             + R"(","proof":")" + digestA + R"(","next":")" + digestB + R"(","pair":")" + digest0 + R"("})"},
        {PlayerNumber{2}, R"({"type":"player","number":2})"},
        {Rumble{1, 0.5}, R"({"type":"rumble","large":1,"small":0.5})"},
        {LinkTime{12}, R"({"type":"link","ms":12})"},
        {Challenge{"AbCdEfGhIjKlMnOp-_0123"}, R"({"type":"challenge","nonce":"AbCdEfGhIjKlMnOp-_0123"})"},
        {Waiting{}, R"({"type":"waiting"})"},
        {Denied{3}, R"({"type":"denied","seconds":3})"},
    };
}

// Every message is written exactly as the other side expects, under the keys its entry
// lists, and is read back by its own entry and by no other of the receiver's.
TEST(WireTable, EveryMessageIsWrittenAsItsEntrySaysAndReadBackByItAlone)
{
    // Holds variant indexes, so the two Hello samples count once: ten samples give nine types.
    std::set<std::size_t> covered;
    for (const Sample &sample : samples()) {
        const WireEntry &entry = wireEntry(sample.message);
        covered.insert(sample.message.index());
        SCOPED_TRACE(sample.text);
        EXPECT_EQ(encodeWireMessage(sample.message), sample.text);
        // Compares addresses: both lookups must give the same table entry, not an equal copy.
        EXPECT_EQ(wireEntry(entry.sender, entry.type), &entry);

        // ordered_json keeps the keys as they stand in the text. Plain json would sort them, and
        // the order check below would mean nothing.
        const auto object = nlohmann::ordered_json::parse(sample.text);
        std::vector<std::string> written;
        for (const auto &item : object.items())
            if (item.key() != "type")
                written.push_back(item.key());
        EXPECT_EQ(object.contains("type") ? object["type"].get<std::string>() : "", entry.type);
        std::vector<std::string> listed, always;
        // Walks the keys in table order and keeps those present, so an optional key may be missing
        // but not misplaced.
        for (const WireKey &key : entry.keys) {
            if (object.contains(std::string(key.name)))
                listed.emplace_back(key.name);
            if (key.always)
                always.emplace_back(key.name);
        }
        EXPECT_EQ(written, listed); // nothing unlisted, in the listed order
        for (const std::string &key : always)
            EXPECT_TRUE(object.contains(key)) << key;
        EXPECT_LE(sample.text.size(), entry.maxBytes);

        const auto back = entry.decode(sample.text);
        // Stops the test here on failure, since the next line dereferences the result.
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == sample.message);
        for (const WireEntry &other : wireMessages()) {
            // An entry with an empty type is left out, because the state reader also takes objects
            // whose type it does not know; the dispatch test shows this with "Hello".
            if (&other != &entry && other.sender == entry.sender && !(entry.type.empty() || other.type.empty())) {
                EXPECT_FALSE(other.decode(sample.text)) << other.type;
            }
        }
    }
    EXPECT_EQ(covered.size(), wireMessages().size());
    // The lookup needs sender and type to match together, and the type's case counts.
    EXPECT_EQ(wireEntry(WireSender::server, "mouse"), nullptr);
    EXPECT_EQ(wireEntry(WireSender::phone, "player"), nullptr);
    EXPECT_EQ(wireEntry(WireSender::phone, "Mouse"), nullptr);
}

TEST(WireTable, PhoneMessagesCarryThePhoneLimitsAndTheNumbersTheirRanges)
{
    for (const WireEntry &entry : wireMessages())
        if (entry.sender == WireSender::phone) {
            EXPECT_EQ(entry.maxBytes, maxPhoneMessageBytes) << entry.type;
            EXPECT_EQ(entry.maxDepth, maxPhoneMessageDepth) << entry.type;
        }
    const WireKey &number = wireEntry(WireSender::server, "player")->keys[0];
    EXPECT_EQ(number.min, 1);
    EXPECT_EQ(number.max, maxPlayers);
    for (const WireKey &motor : wireEntry(WireSender::server, "rumble")->keys)
        EXPECT_TRUE(motor.min == 0 && motor.max == 1) << motor.name;
}

// The readings of the server's messages that the page makes too (link.js, pairing.js,
// connection.js): what is not one of them is none.
TEST(ServerMessages, ThePhoneSideReadsOnlyWellFormedOnes)
{
    // A fraction is rounded to whole milliseconds, 12.5 to 13, and zero is a valid time.
    EXPECT_EQ(parseLink(R"({"type":"link","ms":12.5})"), 13);
    EXPECT_EQ(parseLink(R"({"type":"link","ms":0})"), 0);
    for (const char *text : {R"({"type":"link","ms":-1})", R"({"type":"link","ms":"12"})", R"({"type":"link"})",
                             R"({"type":"link","ms":1e300})", R"({"type":"Link","ms":1})", "link"})
        EXPECT_EQ(parseLink(text), std::nullopt) << text;

    // The longest nonce allowed is read back whole; one character more, or one fewer than the
    // minimum, gives nothing.
    const std::string longest(maxNonceChars, 'z');
    EXPECT_EQ(parseChallenge(challengeMessage(longest)), longest);
    for (const std::string &nonce : {std::string(minNonceChars - 1, 'z'), longest + "z", std::string("abcdefghijklmnop+"),
                                    std::string("abcdefghijklmnop=")})
        EXPECT_EQ(parseChallenge(challengeMessage(nonce)), std::nullopt) << nonce;
    // Digits may occur in a nonce, but the value must be a JSON string.
    EXPECT_EQ(parseChallenge(R"({"type":"challenge","nonce":12345678901234567890})"), std::nullopt);

    // The time left is rounded up: a page told 0 seconds would try again at once.
    EXPECT_EQ(deniedMessage(std::chrono::milliseconds(1)), R"({"type":"denied","seconds":1})");
    EXPECT_EQ(deniedMessage(std::chrono::milliseconds(1001)), R"({"type":"denied","seconds":2})");
    // A whole number of seconds is not raised further: 60000 ms stays 60.
    EXPECT_EQ(deniedMessage(std::chrono::milliseconds(60000)), R"({"type":"denied","seconds":60})");
    // A whole value written as 2.0 counts, while 1.5 is refused below. Too large a value is
    // capped, not refused.
    EXPECT_EQ(parseDenied(R"({"type":"denied","seconds":2.0})"), 2);
    EXPECT_EQ(parseDenied(R"({"type":"denied","seconds":1e9})"), maxDeniedSeconds);
    for (const char *text : {R"({"type":"denied","seconds":0})", R"({"type":"denied","seconds":1.5})",
                             R"({"type":"denied","seconds":"3"})", R"({"type":"denied"})"})
        EXPECT_EQ(parseDenied(text), std::nullopt) << text;

    // Spaces and unknown keys do not matter; the type's exact case does.
    EXPECT_TRUE(parseWaiting(R"({ "type" : "waiting", "more": 1 })"));
    EXPECT_FALSE(parseWaiting(R"({"type":"Waiting"})"));
    EXPECT_FALSE(parseWaiting(R"(["waiting"])"));
}

TEST(HelloMessage, ValuesNotOfADigestsFormReadAsNotGiven)
{
    const std::string upper(64, 'A');
    // One bad value empties its own field only. The id is uppercase, the anchor a number, the
    // proof 63 characters long and pair null, yet link and next are still read.
    const auto hello = parseHello(R"({"type":"hello","id":")" + upper + R"(","anchor":7,"link":")" + digestA
                                  + R"(","proof":")" + digestA.substr(1) + R"(","pair":null,"next":")" + digestB + R"("})");
    ASSERT_TRUE(hello);
    EXPECT_EQ(*hello, (Hello{{}, {}, digestA, {}, digestB, {}}));
    EXPECT_EQ(parseHello(R"({"type":"hello"})"), Hello{});
    for (const char *text : {R"({"type":"Hello"})", R"({"kind":"hello"})", R"(["hello"])", "hello", ""})
        EXPECT_EQ(parseHello(text), std::nullopt) << text;
}

// What the dispatch handed on, as text, for comparing.
struct Recorder {
    std::vector<std::string> got;
    void operator()(const CorvaneState &s) { got.push_back("state " + s.toJson()); }
    void operator()(const MouseDelta &m) { got.push_back("mouse " + m.toJson()); }
    void operator()(const Hello &h) { got.push_back("hello " + h.id); }
    void operator()(const FirstFrame &f) { got.push_back("first " + std::string(f.text)); }
};

TEST(PhoneDispatch, EachFrameReachesTheHandlerOfItsTypeForThePhonesStage)
{
    const std::string hello = R"({"type":"hello","id":")" + digestA + R"("})";
    const std::string state = R"({"a":true})";
    const std::string mouse = R"({"type":"mouse","dx":1})";
    // Well-formed apart from its length: the filler alone fills the limit, and the text around it
    // goes over.
    const std::string oversized = R"({"type":"hello","x":")" + std::string(maxPhoneMessageBytes, 'x') + R"("})";
    // Five levels deep: the object and four arrays.
    const std::string deep = R"({"type":"hello","x":[[[[1]]]]})";
    CorvaneState pressed;
    pressed.a = true;
    // During admission, whatever is not a hello is handed on as raw text, even if it is not JSON.
    // While playing, the frame must be readable: {"a":1} is dropped because a button needs a
    // boolean.
    const struct {
        std::string text;
        std::string admission; // what reaches a handler at each stage; empty: dropped
        std::string playing;
    } cases[] = {
        {hello, "hello " + digestA, "state " + CorvaneState{}.toJson()}, // a player's hello counts for nothing more
        {state, "first " + state, "state " + pressed.toJson()},
        {mouse, "first " + mouse, "mouse " + MouseDelta{1, 0, {}, {}, {}}.toJson()},
        {"not json", "first not json", ""},
        {R"({"a":1})", R"(first {"a":1})", ""},
        {R"({"type":"Hello"})", R"(first {"type":"Hello"})", "state " + CorvaneState{}.toJson()},
        {oversized, "", ""},
        {deep, "", ""},
    };
    for (const auto &c : cases) {
        Recorder admission, playing;
        dispatchPhoneFrame<PhoneStage::admission>(c.text, admission);
        dispatchPhoneFrame<PhoneStage::playing>(c.text, playing);
        // An empty expectation becomes an empty list, so comparing whole lists also catches a
        // frame handed on twice.
        const auto one = [](const std::string &expected) {
            return expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected};
        };
        // Only the first 60 characters are printed, which keeps the oversized frame out of a
        // failure message.
        EXPECT_EQ(admission.got, one(c.admission)) << c.text.substr(0, 60);
        EXPECT_EQ(playing.got, one(c.playing)) << c.text.substr(0, 60);
    }
}

} // namespace
