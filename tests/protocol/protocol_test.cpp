#include "corvane_buttons.h"
#include "corvane_state.h"
#include "wire_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace corvane;

namespace {

// The three outcomes of reading a phone message, as plain values a table row can hold.
enum class Kind { dropped, state, mouse };

Kind kindOf(const PhoneMessage &m)
{
    if (std::holds_alternative<CorvaneState>(m))
        return Kind::state;
    if (std::holds_alternative<MouseDelta>(m))
        return Kind::mouse;
    return Kind::dropped;
}

// The text is a std::string because some rows are built at run time and one contains a zero byte,
// where a C string would end.
struct DecodeCase {
    const char *name;
    std::string text;
    Kind kind;
};

class DecodeKind : public testing::TestWithParam<DecodeCase> {};

// One bad value costs the whole message; the good keys beside it are not kept.
TEST_P(DecodeKind, classifiesAndDropsWholeMessages)
{
    EXPECT_EQ(kindOf(decodePhoneMessage(GetParam().text)), GetParam().kind) << GetParam().text;
}

// Only the exact string "mouse" as type makes a mouse message; another type, or none, leaves a
// state. A known key with a value of the wrong type drops the message, and so does a number beyond
// the range of double, such as 1e400. The garbage row passes its length, 5, since the text would
// otherwise end at its zero byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeKind,
    testing::Values(
        DecodeCase{"emptyObject", "{}", Kind::state},
        DecodeCase{"playerTypeIsState", R"({"type":"player"})", Kind::state},
        DecodeCase{"capitalMouseIsState", R"({"type":"Mouse"})", Kind::state},
        DecodeCase{"nonStringTypeIsState", R"({"type":7})", Kind::state},
        DecodeCase{"nullTypeIsState", R"({"type":null})", Kind::state},
        DecodeCase{"mouse", R"({"type":"mouse"})", Kind::mouse},
        DecodeCase{"axisAsString", R"({"lx":"0.5"})", Kind::dropped},
        DecodeCase{"axisAsBool", R"({"rt":true})", Kind::dropped},
        DecodeCase{"axisAsArray", R"({"ly":[1]})", Kind::dropped},
        DecodeCase{"buttonAsOne", R"({"a":1})", Kind::dropped},
        DecodeCase{"buttonAsZero", R"({"rs":0})", Kind::dropped},
        DecodeCase{"buttonAsString", R"({"a":"true"})", Kind::dropped},
        DecodeCase{"buttonAsObject", R"({"start":{}})", Kind::dropped},
        DecodeCase{"mouseButtonAsNumber", R"({"type":"mouse","ld":1})", Kind::dropped},
        DecodeCase{"mouseWheelAsString", R"({"type":"mouse","sc":"1"})", Kind::dropped},
        DecodeCase{"mouseMotionAsObject", R"({"type":"mouse","dx":{}})", Kind::dropped},
        DecodeCase{"topLevelArray", "[1,2]", Kind::dropped},
        DecodeCase{"topLevelNumber", "3", Kind::dropped},
        DecodeCase{"topLevelString", "\"lx\"", Kind::dropped},
        DecodeCase{"invalidJson", "not json", Kind::dropped},
        DecodeCase{"truncated", R"({"lx":0.5,"a":tr)", Kind::dropped},
        DecodeCase{"emptyText", "", Kind::dropped},
        DecodeCase{"hugeNumber", R"({"lx":1e400})", Kind::dropped},
        DecodeCase{"hugeNegativeNumber", R"({"type":"mouse","dx":-1e400})", Kind::dropped},
        DecodeCase{"binaryGarbage", std::string("\xff\xfe\x00\x01{", 5), Kind::dropped},
        DecodeCase{"trailingGarbage", "{} {}", Kind::dropped},
        // Deeper than any message of the protocol: dropped before parsing.
        DecodeCase{"deepUnknownKeyIsDropped",
                   R"({"junk":)" + std::string(20000, '[') + std::string(20000, ']') + "}", Kind::dropped},
        DecodeCase{"deepUnclosed", std::string(100000, '['), Kind::dropped},
        DecodeCase{"deepObjects", std::string(50000, '{'), Kind::dropped}),
    [](const auto &info) { return std::string(info.param.name); });

// Null and missing keys both fall back to the default, and unknown keys such as "extra" are
// skipped without dropping the message. The fractions used are exact in binary, so plain equality
// is enough.
TEST(CorvaneStateDecode, takesValuesKeyByKey)
{
    const auto m = decodePhoneMessage(
        R"({"lx":1,"ly":-0.25,"rx":null,"ry":5.0,"lt":0.5,"a":true,"b":null,"home":true,"LX":1,"extra":"x"})");
    ASSERT_EQ(kindOf(m), Kind::state);
    const auto &s = std::get<CorvaneState>(m);
    EXPECT_EQ(s.lx, 1.0);      // integers are accepted for axes
    EXPECT_EQ(s.ly, -0.25);
    EXPECT_EQ(s.rx, 0.0);      // null takes the default
    EXPECT_EQ(s.ry, 5.0);      // nothing is clamped here
    EXPECT_EQ(s.lt, 0.5);
    EXPECT_EQ(s.rt, 0.0);      // missing takes the default
    EXPECT_TRUE(s.a);
    EXPECT_FALSE(s.b);
    EXPECT_TRUE(s.home);
    EXPECT_FALSE(s.x);
}

TEST(CorvaneStateDecode, emptyObjectIsNeutral)
{
    EXPECT_EQ(std::get<CorvaneState>(decodePhoneMessage("{}")), CorvaneState{});
    // A player message is meant for phones; read as phone input it is merely a state with no known
    // keys, hence neutral.
    EXPECT_EQ(std::get<CorvaneState>(decodePhoneMessage(R"({"type":"player","number":2})")), CorvaneState{});
}

// The one-pass reading of a flat message and the document reading give the same answer
// wherever the first answers (numbers to the bit, via the encoding), and the first does
// answer for what phones really send.
std::string describe(const PhoneMessage &m)
{
    // The text separates values that compare equal as numbers: -0.0 == 0.0 holds, but their
    // encodings differ.
    if (const auto *state = std::get_if<CorvaneState>(&m))
        return "state " + state->toJson();
    if (const auto *mouse = std::get_if<MouseDelta>(&m))
        return "mouse " + mouse->toJson();
    return "dropped";
}

TEST(FlatDecode, agreesWithTheDocumentReading)
{
    const struct {
        std::string text;
        bool flat; // read in one pass, not left to the document reading
    } cases[] = {
        {R"({"lx":0.123456789,"ly":-1,"rx":0,"ry":0,"lt":1,"rt":0,"a":true,"b":false,"x":false,"y":false,"lb":false,"rb":false,"start":false,"select":false,"home":false,"du":false,"dd":false,"dl":false,"dr":false,"ls":false,"rs":true})", true},
        {R"({"type":"mouse","dx":-3.5,"dy":2,"ld":true,"rd":null,"sc":-1})", true},
        {" \t\r\n{ \"a\" : true , \"lx\" : 5e-1 }\n ", true},
        {R"({"a":true,"a":false})", true},                     // the last one counts
        {R"({"type":"mouse","type":1,"lx":0.5})", true},       // so this is a state
        {R"({"lx":-0,"ly":-0.0,"rx":1E2,"ry":2e+1,"lt":-0e0})", true},
        {R"({"lx":12345678901234567890123,"ly":9007199254740993})", true},
        {R"({"lx":"0.5"})", true},
        {R"({"a":1})", true},
        {R"({"type":"mouse","ld":0})", true},
        {R"({"type":"mouse","a":7,"lx":"x"})", true},          // state keys mean nothing here
        {R"({"dx":"x","junk":null,"":1})", true},              // nor mouse keys in a state
        {R"({})", true},
        {R"({"lx":1e400})", false},
        {R"({"lx":1e-400})", false},
        {R"({"lx":01})", false},
        {R"({"lx":.5})", false},
        {R"({"lx":1.})", false},
        {R"({"lx":+1})", false},
        {R"({"lx":0x10})", false},
        {R"({"lx":NaN})", false},
        {R"({"a":tru})", false},
        {R"({"a":true,})", false},
        {R"({"a" true})", false},
        {R"({"a":true} x)", false},
        {R"({"a":true}{})", false},
        {R"({"a":true)", false},
        {R"({"\u0061":true})", false},
        {R"({"a":true,"name":"Zo\u00eb"})", false},
        {"{\"a\":true,\"name\":\"Zo\xc3\xab\"}", false},
        {"{\"a\":true,\"name\":\"\xff\"}", false},
        {"{\"a\":true,\"name\":\"tab\there\"}", false},
        {R"({"a":true,"extra":{"b":true}})", false},
        {R"({"a":true,"extra":[1]})", false},
        {"\xef\xbb\xbf{\"a\":true}", false},
        {R"([{"a":true}])", false},
        {"", false},
    };
    for (const auto &c : cases) {
        const auto flat = decodeFlatMessage(c.text);
        // Both directions matter: answering a row marked false would be as wrong as giving up on
        // one marked true.
        EXPECT_EQ(flat.has_value(), c.flat) << c.text;
        if (flat) {
            EXPECT_EQ(describe(*flat), describe(decodeByDocument(c.text))) << c.text;
        }
        // Checked for flat and other rows alike: whichever way the message was read, the result
        // must be that of the document reading.
        EXPECT_EQ(describe(decodePhoneMessage(c.text)), describe(decodeByDocument(c.text))) << c.text;
    }
}

TEST(CorvaneStateEncode, writesAll21KeysInFieldOrderAndRoundTrips)
{
    // Six axes, then fifteen buttons. Zero axes are written as 0.0 and nothing is left out, so a
    // neutral state is a full message.
    EXPECT_EQ(CorvaneState{}.toJson(),
              R"({"lx":0.0,"ly":0.0,"rx":0.0,"ry":0.0,"lt":0.0,"rt":0.0,"a":false,"b":false,)"
              R"("x":false,"y":false,"lb":false,"rb":false,"start":false,"select":false,"home":false,)"
              R"("du":false,"dd":false,"dl":false,"dr":false,"ls":false,"rs":false})");

    CorvaneState s;
    s.ly = -1.0;
    s.rt = 0.75;
    s.a = s.select = s.dr = s.rs = true;
    const auto text = s.toJson();
    // A state goes out without a type. With "mouse" there it would be read back as a mouse
    // message.
    EXPECT_EQ(text.find("\"type\""), std::string::npos);
    EXPECT_EQ(std::get<CorvaneState>(decodePhoneMessage(text)), s);
}

// The shared table drives decoding, encoding and every output, so a row whose key
// and field disagree would swap buttons everywhere.
TEST(CorvaneButtons, eachRowIsItsOwnKeyAndField)
{
    std::set<std::string_view> keys;
    for (const auto &button : corvaneButtons) {
        SCOPED_TRACE(std::string(button.key));
        EXPECT_TRUE(keys.insert(button.key).second);

        // The key pressed alone in a phone message sets this row's field and no other,
        // which also makes the fields distinct.
        const auto decoded = CorvaneState::fromMap(nlohmann::json{{std::string(button.key), true}});
        CorvaneState only;
        only.*(button.member) = true;
        EXPECT_EQ(decoded, only);
        EXPECT_EQ(corvaneButton(button.member), &button);
        EXPECT_EQ(corvaneButton(button.key), &button);
    }
    EXPECT_EQ(keys.size(), 15u);
    EXPECT_EQ(corvaneButton("lt"), nullptr);
}

// A button field has three readings: absent, false and true. Null counts as absent, while false
// and a wheel value of 0 are kept as given, so the test compares whole optionals and not just
// their values.
TEST(MouseDeltaDecode, optionalFieldsStayAbsentUnlessGiven)
{
    const auto bare = std::get<MouseDelta>(decodePhoneMessage(R"({"type":"mouse"})"));
    EXPECT_EQ(bare.dx, 0.0);
    EXPECT_EQ(bare.dy, 0.0);
    EXPECT_FALSE(bare.ld.has_value());
    EXPECT_FALSE(bare.rd.has_value());
    EXPECT_FALSE(bare.sc.has_value());

    const auto full = std::get<MouseDelta>(
        decodePhoneMessage(R"({"type":"mouse","dx":2.5,"dy":-3,"ld":false,"rd":null,"sc":0})"));
    EXPECT_EQ(full.dx, 2.5);
    EXPECT_EQ(full.dy, -3.0);
    EXPECT_EQ(full.ld, std::optional<bool>(false));
    EXPECT_FALSE(full.rd.has_value());
    EXPECT_EQ(full.sc, std::optional<double>(0.0)); // present, even though zero
}

// The type is looked at first, so another kind of message gives none. Once it is a mouse message,
// a field of the wrong type throws instead; through decodePhoneMessage such a message comes out as
// dropped.
TEST(MouseDeltaDecode, tryParseSaysNoneForOtherMessages)
{
    EXPECT_FALSE(MouseDelta::tryParse(nlohmann::json::parse(R"({"type":"Mouse","dx":1})")).has_value());
    EXPECT_FALSE(MouseDelta::tryParse(nlohmann::json::parse("{}")).has_value());
    EXPECT_THROW(MouseDelta::tryParse(nlohmann::json::parse(R"({"type":"mouse","rd":"yes"})")), ProtocolError);
}

// The braces follow the order dx, dy, ld, rd, sc, with {} for an absent field. Motion is written
// even when zero, and false is written too, because it says something that absence does not.
TEST(MouseDeltaEncode, writesOnlyPresentOptionalFieldsInOrder)
{
    EXPECT_EQ((MouseDelta{1.5, -2.0, {}, {}, {}}).toJson(), R"({"type":"mouse","dx":1.5,"dy":-2.0})");
    EXPECT_EQ((MouseDelta{0, 0, true, false, -1.0}).toJson(),
              R"({"type":"mouse","dx":0.0,"dy":0.0,"ld":true,"rd":false,"sc":-1.0})");
    EXPECT_EQ((MouseDelta{0, 0, {}, true, {}}).toJson(), R"({"type":"mouse","dx":0.0,"dy":0.0,"rd":true})");

    const MouseDelta m{3, 4, false, {}, 0.5};
    EXPECT_EQ(std::get<MouseDelta>(decodePhoneMessage(m.toJson())), m);
}

TEST(PlayerNumberMessage, encodesTypeThenNumber)
{
    EXPECT_EQ(playerNumberMessage(2), R"({"type":"player","number":2})");
}

// The type must match to the letter, and the number must be a JSON number. Fractions are cut off,
// so 2.9 reads as 2. Values outside the range of int give none: converting 1e300 straight to int
// would be undefined behaviour, and 18446744073709551615 is the largest unsigned 64-bit value.
TEST(PlayerNumberMessage, phoneSideReading)
{
    const struct {
        const char *text;
        std::optional<int> number;
    } cases[] = {
        {R"({"type":"player","number":3})", 3},
        {R"({"number":1,"type":"player"})", 1},
        {R"({"type":"player","number":2.9})", 2},
        {R"({"type":"player","number":"2"})", std::nullopt},
        {R"({"type":"player"})", std::nullopt},
        {R"({"type":"Player","number":2})", std::nullopt},
        {R"({"number":2})", std::nullopt},
        {R"({"type":"player","number":1e300})", std::nullopt},
        {R"({"type":"player","number":-1e300})", std::nullopt},
        {R"({"type":"player","number":18446744073709551615})", std::nullopt},
        {R"([{"type":"player","number":2}])", std::nullopt},
        {"garbage", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parsePlayerNumber(c.text), c.number) << c.text;
}

// Shares are limited to 0..1 and rounded to three decimals: 128/255 is 0.50196 and goes out as
// 0.502, 1/65535 as 0, 1.5 as 1 and -0.2 as 0. NaN becomes 0, which matters because JSON has no
// way to write it.
TEST(RumbleMessage, encodesSharesOfFullSpeedAndReadsBack)
{
    const struct {
        Rumble rumble;
        const char *text;
    } cases[] = {
        {{0, 0}, R"({"type":"rumble","large":0,"small":0})"},
        {{1, 0.5}, R"({"type":"rumble","large":1,"small":0.5})"},
        {{128 / 255.0, 1 / 65535.0}, R"({"type":"rumble","large":0.502,"small":0})"},
        {{1.5, -0.2}, R"({"type":"rumble","large":1,"small":0})"},
        {{std::nan(""), 0.25}, R"({"type":"rumble","large":0,"small":0.25})"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rumbleMessage(c.rumble), c.text);
        const auto back = parseRumble(c.text);
        ASSERT_TRUE(back) << c.text;
        // Encoding what was read must give the same text again, so rounding happens once and does
        // not drift. The records themselves could not be compared, as 0.502 is no longer 128/255.
        EXPECT_EQ(rumbleMessage(*back), c.text);
    }
    // A default record is a stop, and remains one after the trip through text.
    EXPECT_TRUE(parseRumble(rumbleMessage({}))->stopped());
}

// Both shares must be there and be numbers, and the type must match in case; a message with only
// "large" is ignored as a whole.
TEST(RumbleMessage, phoneSideIgnoresWhatIsNotOne)
{
    for (const char *text : {R"({"type":"player","number":1})", R"({"type":"rumble","large":0.5})",
                             R"({"type":"rumble","large":"1","small":0})", R"({"type":"Rumble","large":1,"small":1})",
                             "[1,2]", "not json"})
        EXPECT_EQ(parseRumble(text), std::nullopt) << text;
    // Key order is free, and reading limits the shares as writing does: a small of 2 becomes 1.0.
    EXPECT_EQ(parseRumble(R"({"small":2,"large":0.3,"type":"rumble"})"), (Rumble{0.3, 1.0}));
}

} // namespace
