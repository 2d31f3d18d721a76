/*
 * Turns the phone protocol's messages into JSON text and reads them back. Most readers start at
 * objectOfType, which parses a text once and checks its "type"; they then check the values they
 * need and return none, not an error, for a text they refuse. Controller states and mouse
 * movements are encoded and decoded by the code of corvane_state.h and only joined in here. The
 * entries table pairs each alternative of WireMessage with its keys, limits, encoder and decoder.
 * wireEntry finds a row by the variant's index, so the order of the rows is part of the contract.
 */
#include "wire_messages.h"

#include "corvane_buttons.h"
#include "phone_limits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane {

namespace {

using json = nlohmann::json;

// A message of this "type" as the receiver reads it: the object, or none for any other
// text. Throws nothing.
std::optional<json> objectOfType(std::string_view text, std::string_view type) noexcept
{
    // The parser below is told not to throw on bad syntax, but allocating can still throw, and an
    // exception leaving a noexcept function would end the program.
    try {
        // Cheap refusal first: most of what arrives is of another type.
        if (text.find(type) == std::string_view::npos)
            return std::nullopt;
        // Malformed text gives a discarded value here, which is not an object, so the next test
        // refuses it too. The search above only rules texts out: the word may also stand in some
        // other value, and the "type" key decides. A type written with JSON escapes is not found
        // by the search and is refused.
        json object = json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (!object.is_object())
            return std::nullopt;
        const auto found = object.find("type");
        // The order of the tests matters: get_ref throws when the value is not a string.
        if (found == object.end() || !found->is_string() || found->get_ref<const std::string &>() != type)
            return std::nullopt;
        return object;
    } catch (...) {
        return std::nullopt;
    }
}

// A number under this key, or none.
std::optional<double> numberAt(const json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    return found->get<double>();
}

// A missing key, a value that is no string and a string of the wrong form all come back empty. So
// 64 digits with one capital "A" among them read as not given, and the rest of the hello still
// counts.
std::string digestAt(const json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    const std::string &value = found->get_ref<const std::string &>();
    return isHexDigestText(value) ? value : std::string();
}

bool isNonceText(std::string_view text)
{
    // Both bounds are included. The "=" padding of plain base64 is not in the accepted set, so a
    // padded nonce fails.
    return text.size() >= minNonceChars && text.size() <= maxNonceChars
           && std::all_of(text.begin(), text.end(), [](char c) {
                  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                         || c == '_';
              });
}

// 0–1, rounded to four decimals; anything that is not a number is 0.
double motorShare(double value)
{
    // Written as a negated comparison so that NaN, which compares false with everything, lands
    // here as well as zero and negative values.
    if (!(value > 0.0))
        return 0.0;
    // 0.33333 becomes 3333.3, rounds to 3333 and gives 0.3333. Infinity gives 1.
    return value >= 1.0 ? 1.0 : std::round(value * 10000.0) / 10000.0;
}

void appendShare(std::string &out, double value)
{
    char text[32];
    // to_chars writes the shortest text that reads back as the same value, whatever the locale:
    // 1.0 is "1", 0.5 is "0.5" and 0.0001 is "1e-04", which is valid JSON too. 32 characters hold
    // the longest such double, so the result's error code is not looked at.
    const auto result = std::to_chars(text, text + sizeof text, motorShare(value));
    out.append(text, result.ptr);
}

} // namespace

bool isHexDigestText(std::string_view text) noexcept
{
    return text.size() == hexDigestChars
           && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// --- phone to server ------------------------------------------------------------------

std::string helloMessage(const Hello &hello)
{
    // ordered_json keeps the keys as inserted; the plain json type would sort them by name and
    // break the order that helloKeys lists.
    nlohmann::ordered_json j{{"type", "hello"}, {"id", hello.id}, {"anchor", hello.anchor},
                             {"link", hello.link}, {"proof", hello.proof}};
    // An empty optional value is left out, and digestAt reads a missing key as empty, so the
    // message survives the round trip. The four keys above are written even when empty.
    if (!hello.next.empty())
        j["next"] = hello.next;
    if (!hello.pair.empty())
        j["pair"] = hello.pair;
    return j.dump();
}

std::optional<Hello> parseHello(std::string_view text) noexcept
{
    try {
        const std::optional<json> object = objectOfType(text, "hello");
        if (!object)
            return std::nullopt;
        // The values are matched to Hello's members by position, and as they are all strings the
        // compiler would not notice two swapped ones. A hello without a single usable digest is
        // still a Hello, with empty members.
        return Hello{digestAt(*object, "id"),    digestAt(*object, "anchor"), digestAt(*object, "link"),
                     digestAt(*object, "proof"), digestAt(*object, "next"),   digestAt(*object, "pair")};
    } catch (...) {
        return std::nullopt;
    }
}

AdmissionMessage decodeAdmissionMessage(std::string_view text) noexcept
{
    // Like every phone message: too large or too deep is dropped unread.
    if (!withinPhoneMessageLimits(text))
        return {};
    // Only the type decides whether this is a hello, so one with bad digests arrives as a Hello
    // and not as a FirstFrame.
    if (auto hello = parseHello(text))
        return *std::move(hello);
    // FirstFrame only views the caller's text, so a handler that needs it after the frame's buffer
    // is gone has to copy it.
    return FirstFrame{text};
}

// --- server to phone ------------------------------------------------------------------

std::string playerNumberMessage(int number)
{
    return nlohmann::ordered_json{{"type", "player"}, {"number", number}}.dump();
}

std::optional<int> parsePlayerNumber(std::string_view text) noexcept
{
    try {
        const auto object = objectOfType(text, "player");
        if (!object)
            return std::nullopt;
        const auto number = object->find("number");
        if (number == object->end() || !number->is_number())
            return std::nullopt;
        // Drop the fraction; a value outside int's range is not a player number (and
        // converting it would be undefined behaviour).
        const double value = std::trunc(number->get<double>());
        // The range is tested after truncation: 2.9 gives 2, and 2147483647.5 still passes as
        // 2147483647. The limit of maxPlayers is not applied here, so 0 or 9 comes back as it is.
        if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()))
            return std::nullopt;
        // The test above has already bounded the value, so neither the 64-bit read nor the
        // narrowing to int can lose anything.
        if (number->is_number_integer())
            return static_cast<int>(number->get<std::int64_t>());
        return static_cast<int>(value);
    } catch (...) {
        return std::nullopt;
    }
}

std::string rumbleMessage(const Rumble &rumble)
{
    // Put together by hand so that appendShare decides how the numbers look: 0.5 and 0 give
    // "large":0.5,"small":0.
    std::string out = R"({"type":"rumble","large":)";
    appendShare(out, rumble.large);
    out += R"(,"small":)";
    appendShare(out, rumble.small);
    out.push_back('}');
    return out;
}

std::optional<Rumble> parseRumble(std::string_view text) noexcept
{
    try {
        const auto object = objectOfType(text, "rumble");
        if (!object)
            return std::nullopt;
        const auto large = numberAt(*object, "large");
        const auto small = numberAt(*object, "small");
        if (!large || !small)
            return std::nullopt;
        // Out-of-range strengths are pulled in and not refused: 1.7 becomes 1 and -0.2 becomes 0.
        // A missing motor has already refused the whole message.
        const auto clamp01 = [](double v) { return v > 0.0 ? std::min(v, 1.0) : 0.0; };
        return Rumble{clamp01(*large), clamp01(*small)};
    } catch (...) {
        return std::nullopt;
    }
}

std::string linkMessage(int ms)
{
    return nlohmann::ordered_json{{"type", "link"}, {"ms", ms}}.dump();
}

std::optional<int> parseLink(std::string_view text) noexcept
{
    const auto object = objectOfType(text, "link");
    if (!object)
        return std::nullopt;
    const auto ms = numberAt(*object, "ms");
    // The upper bound is exclusive because half is added before rounding down: 2147483646.9 still
    // gives 2147483647, the largest int.
    if (!ms || !(*ms >= 0.0) || *ms >= double(std::numeric_limits<int>::max()))
        return std::nullopt;
    // 2.5 gives 3 and 0.4 gives 0, although linkKeys has the sender start at 1.
    return int(std::floor(*ms + 0.5)); // halves up, as the page rounds
}

std::string challengeMessage(std::string_view nonce)
{
    // The nonce is written as given; one that isNonceText would refuse is encoded all the same and
    // then turned down by parseChallenge.
    return nlohmann::ordered_json{{"type", "challenge"}, {"nonce", nonce}}.dump();
}

std::optional<std::string> parseChallenge(std::string_view text) noexcept
{
    try {
        const auto object = objectOfType(text, "challenge");
        if (!object)
            return std::nullopt;
        const auto nonce = object->find("nonce");
        if (nonce == object->end() || !nonce->is_string() || !isNonceText(nonce->get_ref<const std::string &>()))
            return std::nullopt;
        return nonce->get<std::string>();
    } catch (...) {
        return std::nullopt;
    }
}

bool parseWaiting(std::string_view text) noexcept
{
    return objectOfType(text, "waiting").has_value();
}

std::string deniedMessage(std::chrono::milliseconds left)
{
    // Adding 999 before the division rounds up: 1 ms gives 1, 1000 ms gives 1 and 1001 ms gives 2.
    // The time left must be positive, since zero gives 0, which parseDenied refuses.
    return R"({"type":"denied","seconds":)" + std::to_string((left.count() + 999) / 1000) + '}';
}

std::optional<int> parseDenied(std::string_view text) noexcept
{
    const auto object = objectOfType(text, "denied");
    if (!object)
        return std::nullopt;
    const auto seconds = numberAt(*object, "seconds");
    // A fraction is refused here, not dropped as in parsePlayerNumber: 1.5 gives none.
    if (!seconds || !(*seconds >= 1.0) || std::trunc(*seconds) != *seconds)
        return std::nullopt;
    // The cap is applied while the value is still a double, so a huge number never reaches the
    // conversion to int; 90000 gives 86400.
    return int(std::min(*seconds, double(maxDeniedSeconds)));
}

// --- the table ------------------------------------------------------------------------

namespace {

constexpr double unbounded = std::numeric_limits<double>::infinity();

constexpr auto stateKeys = [] {
    // The six sticks and triggers fill places 0 to 5. A new one changes both this size and the
    // offset in the loop below.
    std::array<WireKey, 6 + corvaneButtons.size()> keys{{
        {"lx", WireValue::number, true, -1, 1},
        {"ly", WireValue::number, true, -1, 1},
        {"rx", WireValue::number, true, -1, 1},
        {"ry", WireValue::number, true, -1, 1},
        {"lt", WireValue::number, true, 0, 1},
        {"rt", WireValue::number, true, 0, 1},
    }};
    // Button 0 goes to place 6, button 1 to place 7, so the rows follow corvaneButtons without a
    // second list to maintain.
    for (std::size_t i = 0; i < corvaneButtons.size(); ++i)
        keys[6 + i] = {corvaneButtons[i].key, WireValue::boolean, true};
    return keys;
}();
constexpr WireKey mouseKeys[] = {
    {"dx", WireValue::number, true, -unbounded, unbounded},
    {"dy", WireValue::number, true, -unbounded, unbounded},
    {"ld", WireValue::boolean, false},
    {"rd", WireValue::boolean, false},
    {"sc", WireValue::number, false, -unbounded, unbounded}, // wheel notches, down positive
};
constexpr WireKey helloKeys[] = {
    {"id", WireValue::digest, true},   {"anchor", WireValue::digest, true}, {"link", WireValue::digest, true},
    {"proof", WireValue::digest, true}, {"next", WireValue::digest, false}, {"pair", WireValue::digest, false},
};
constexpr WireKey playerKeys[] = {{"number", WireValue::number, true, 1, maxPlayers}};
constexpr WireKey rumbleKeys[] = {{"large", WireValue::number, true, 0, 1}, {"small", WireValue::number, true, 0, 1}};
constexpr WireKey linkKeys[] = {{"ms", WireValue::number, true, 1, unbounded}};
constexpr WireKey challengeKeys[] = {{"nonce", WireValue::nonce, true}};
// The sender's range has no top; it is parseDenied that cuts the value to maxDeniedSeconds.
constexpr WireKey deniedKeys[] = {{"seconds", WireValue::number, true, 1, unbounded}};

// A decoder of the table: the message as a WireMessage, or none.
template <class T>
std::optional<WireMessage> some(std::optional<T> value)
{
    if (!value)
        return std::nullopt;
    return WireMessage(std::move(*value));
}

template <class T>
std::optional<WireMessage> phoneMessageOf(std::string_view text)
{
    // decodePhoneMessage itself tells states from mouse messages. Asking for the exact alternative
    // keeps the state's row, which has no type name, from claiming a mouse message.
    PhoneMessage message = decodePhoneMessage(text);
    if (auto *value = std::get_if<T>(&message))
        return WireMessage(std::move(*value));
    return std::nullopt;
}

constexpr std::size_t phoneBytes = maxPhoneMessageBytes;
constexpr int phoneDepth = maxPhoneMessageDepth;
// What the server writes is a flat object of a few dozen bytes.
constexpr std::size_t serverBytes = 256;

// Rows stand in the order of WireMessage's alternatives. If two changed places, wireEntry would
// pick the wrong encoder and its std::get would throw.
const WireEntry entries[] = {
    {"", WireSender::phone, stateKeys, phoneBytes, phoneDepth,
     [](const WireMessage &m) { return std::get<CorvaneState>(m).toJson(); }, phoneMessageOf<CorvaneState>},
    {"mouse", WireSender::phone, mouseKeys, phoneBytes, phoneDepth,
     [](const WireMessage &m) { return std::get<MouseDelta>(m).toJson(); }, phoneMessageOf<MouseDelta>},
    {"hello", WireSender::phone, helloKeys, phoneBytes, phoneDepth,
     [](const WireMessage &m) { return helloMessage(std::get<Hello>(m)); },
     [](std::string_view text) {
         // parseHello does not look at size or depth, so the limits are tested first, as
         // decodeAdmissionMessage does.
         return withinPhoneMessageLimits(text) ? some(parseHello(text)) : std::nullopt;
     }},
    {"player", WireSender::server, playerKeys, serverBytes, 1,
     [](const WireMessage &m) { return playerNumberMessage(std::get<PlayerNumber>(m).number); },
     [](std::string_view text) {
         // The reader gives a bare int, which is no alternative of WireMessage, so it is wrapped
         // in its record here instead of passing through some().
         const auto number = parsePlayerNumber(text);
         return number ? std::optional<WireMessage>(PlayerNumber{*number}) : std::nullopt;
     }},
    {"rumble", WireSender::server, rumbleKeys, serverBytes, 1,
     [](const WireMessage &m) { return rumbleMessage(std::get<Rumble>(m)); },
     [](std::string_view text) { return some(parseRumble(text)); }},
    {"link", WireSender::server, linkKeys, serverBytes, 1,
     [](const WireMessage &m) { return linkMessage(std::get<LinkTime>(m).ms); },
     [](std::string_view text) {
         const auto ms = parseLink(text);
         return ms ? std::optional<WireMessage>(LinkTime{*ms}) : std::nullopt;
     }},
    {"challenge", WireSender::server, challengeKeys, serverBytes, 1,
     [](const WireMessage &m) { return challengeMessage(std::get<Challenge>(m).nonce); },
     [](std::string_view text) {
         auto nonce = parseChallenge(text);
         return nonce ? std::optional<WireMessage>(Challenge{std::move(*nonce)}) : std::nullopt;
     }},
    {"waiting", WireSender::server, {}, serverBytes, 1,
     [](const WireMessage &) { return std::string(waitingMessage); },
     [](std::string_view text) { return parseWaiting(text) ? std::optional<WireMessage>(Waiting{}) : std::nullopt; }},
    {"denied", WireSender::server, deniedKeys, serverBytes, 1,
     [](const WireMessage &m) {
         // Whole seconds become milliseconds and come back unchanged from the rounding up: 30 s is
         // 30000 ms, and 30999 / 1000 is 30.
         return deniedMessage(std::chrono::seconds(std::get<Denied>(m).seconds));
     },
     [](std::string_view text) {
         const auto seconds = parseDenied(text);
         return seconds ? std::optional<WireMessage>(Denied{*seconds}) : std::nullopt;
     }},
};
// This catches a missing row, but not rows in the wrong order.
static_assert(std::size(entries) == std::variant_size_v<WireMessage>, "one entry per message type");

} // namespace

std::span<const WireEntry> wireMessages()
{
    return entries;
}

const WireEntry &wireEntry(const WireMessage &message)
{
    // A variant left valueless by an exception has no valid index, so such a message must not be
    // passed.
    return entries[message.index()];
}

const WireEntry *wireEntry(WireSender sender, std::string_view type)
{
    // Sender and type must both match: the empty type finds the controller state for a phone and
    // nothing for the server.
    for (const WireEntry &entry : entries)
        if (entry.sender == sender && entry.type == type)
            return &entry;
    return nullptr;
}

std::string encodeWireMessage(const WireMessage &message)
{
    return wireEntry(message).encode(message);
}

} // namespace corvane
