#pragma once
// Every message of the phone protocol, both ways, in one place. A message is a JSON
// object whose "type" names it; the controller state alone has none (any object that is
// not a mouse message is read as one). wireMessages() lists them all with who sends
// each, its keys and their limits, and its encoder and decoder; the controller page's
// scripts (src/web/page) are checked against that list. A phone's frames are read in one
// place, dispatchPhoneFrame, which hands each message to the handler of its type.
//
//   phone  -> server   state (no type), mouse     their values and fast reading: corvane_state.h
//                      hello                      the answer to a challenge
//   server -> phone    player, rumble, link, challenge, waiting, denied
#include "corvane_state.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace corvane {

// Whether text is 64 lower-case hex digits: a SHA-256 or HMAC value as the page writes it.
inline constexpr std::size_t hexDigestChars = 64;
bool isHexDigestText(std::string_view text) noexcept;

// --- phone to server ------------------------------------------------------------------

// A page's answer to the challenge's nonce (phone_proof.h):
// {"type":"hello","id":I,"anchor":A,"link":X,"proof":P[,"next":A2][,"pair":Q]}, each value
// 64 hex digits. A value of another form, or of the wrong JSON type, reads as not given
// (empty); the page is then judged on what is left.
struct Hello {
    std::string id;
    std::string anchor;
    std::string link;
    std::string proof;
    std::string next;
    std::string pair;
    bool operator==(const Hello &) const = default;
};
// The keys in the order above; next and pair only when given.
std::string helloMessage(const Hello &hello);
// None unless text is an object whose "type" is the string "hello".
std::optional<Hello> parseHello(std::string_view text) noexcept;

// --- server to phone ------------------------------------------------------------------

// The phone's player number: {"type":"player","number":n}, 1 to maxPlayers.
std::string playerNumberMessage(int number);
// The phone side's reading: the number, or none when the text is not a player-number
// message (or its number is not a usable integer; a fraction is dropped).
std::optional<int> parsePlayerNumber(std::string_view text) noexcept;

// A game's rumble on a player's controller: {"type":"rumble","large":L,"small":S}, each
// value clamped to 0–1 and written with at most four decimals (a stop is exactly 0 and 0).
std::string rumbleMessage(const Rumble &rumble);
// The phone side's reading; none for any other text, or when a motor is missing or not
// a number. Values are clamped to 0–1.
std::optional<Rumble> parseRumble(std::string_view text) noexcept;

// The round trip of the server's pings, as the phone is told it: {"type":"link","ms":N}.
std::string linkMessage(int ms);
// The page's reading: a number of at least 0, rounded; none for any other text.
std::optional<int> parseLink(std::string_view text) noexcept;

// The nonce a page answers with its hello: {"type":"challenge","nonce":N}, base64url.
inline constexpr std::size_t minNonceChars = 16;
inline constexpr std::size_t maxNonceChars = 64;
std::string challengeMessage(std::string_view nonce);
// The page's reading: the nonce, when it is minNonceChars to maxNonceChars of base64url.
std::optional<std::string> parseChallenge(std::string_view text) noexcept;

// What the server sends a phone that waits for the owner. The app ignores message types
// it does not know; the browser page shows that it waits.
inline constexpr std::string_view waitingMessage = R"({"type":"waiting"})";
bool parseWaiting(std::string_view text) noexcept;

// Sent just before the connection of a phone whose address is under a No ends:
// {"type":"denied","seconds":S}, the time left rounded up to whole seconds.
std::string deniedMessage(std::chrono::milliseconds left);
// The page's reading: a whole number of at least 1, at most maxDeniedSeconds.
inline constexpr int maxDeniedSeconds = 86400;
std::optional<int> parseDenied(std::string_view text) noexcept;

// --- the table ------------------------------------------------------------------------

// The messages as values, one alternative per type, for the table's encoders and
// decoders. Those with nothing but a number get a record here.
struct PlayerNumber {
    int number = 0;
    bool operator==(const PlayerNumber &) const = default;
};
struct LinkTime {
    int ms = 0;
    bool operator==(const LinkTime &) const = default;
};
struct Challenge {
    std::string nonce;
    bool operator==(const Challenge &) const = default;
};
struct Waiting {
    bool operator==(const Waiting &) const = default;
};
struct Denied {
    int seconds = 0;
    bool operator==(const Denied &) const = default;
};
using WireMessage =
    std::variant<CorvaneState, MouseDelta, Hello, PlayerNumber, Rumble, LinkTime, Challenge, Waiting, Denied>;

enum class WireSender { phone, server };
// number: any JSON number; boolean: true or false; digest: hexDigestChars lower-case hex
// digits; nonce: minNonceChars to maxNonceChars of base64url.
enum class WireValue { number, boolean, digest, nonce };

// One key of a message. For numbers, the range a sender writes (a receiver may be more
// lenient; each decoder says how).
struct WireKey {
    std::string_view name;
    WireValue value;
    bool always; // written in every message of its type
    double min = 0.0;
    double max = 0.0;
};

struct WireEntry {
    std::string_view type; // empty: the controller state, which names no type
    WireSender sender;
    std::span<const WireKey> keys; // in the order the encoder writes them
    // A phone's message beyond these is dropped unread (maxPhoneMessageBytes and
    // maxPhoneMessageDepth); the server's are short by construction.
    std::size_t maxBytes;
    int maxDepth;
    std::string (*encode)(const WireMessage &); // the alternative of this entry's type
    std::optional<WireMessage> (*decode)(std::string_view text); // none: not this message
};

// Every message, phone to server first, in the order of WireMessage's alternatives.
std::span<const WireEntry> wireMessages();
// The entry of a message value, and of a type name as a sender writes it (empty: the
// controller state); null for a type nobody sends.
const WireEntry &wireEntry(const WireMessage &message);
const WireEntry *wireEntry(WireSender sender, std::string_view type);
std::string encodeWireMessage(const WireMessage &message);

// --- reading a phone's frames ---------------------------------------------------------

// Where a phone is. At admission (approval, phone_approval.h) only its hello counts;
// once it plays, controller states and mouse messages.
enum class PhoneStage { admission, playing };

// At admission: a frame that is not a hello, within the limits. A page that gave no
// hello plays with it as its first message, so it is handed on whole, unread.
struct FirstFrame {
    std::string_view text;
};
using AdmissionMessage = std::variant<std::monostate, Hello, FirstFrame>;
// std::monostate: beyond the limits, dropped.
AdmissionMessage decodeAdmissionMessage(std::string_view text) noexcept;

// The one reading of a phone's text frames: decoded for the phone's stage and handed to
// the handler of its type — handler(const CorvaneState &) and handler(const MouseDelta &)
// while playing, handler(const Hello &) and handler(const FirstFrame &) at admission.
// A frame that is no usable message (beyond the limits, not JSON, a value of the wrong
// type) reaches no handler: it is dropped and the connection stays.
template <PhoneStage stage, class Handler>
void dispatchPhoneFrame(std::string_view text, Handler &&handler)
{
    const auto handOn = [&handler](const auto &message) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(message)>, std::monostate>)
            handler(message);
    };
    if constexpr (stage == PhoneStage::playing)
        std::visit(handOn, decodePhoneMessage(text));
    else
        std::visit(handOn, decodeAdmissionMessage(text));
}

// One handler from several lambdas, one per message type.
template <class... Handlers>
struct PhoneHandlers : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
PhoneHandlers(Handlers...) -> PhoneHandlers<Handlers...>;

} // namespace corvane
