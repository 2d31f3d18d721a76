#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

// Raised by the decoders when a known key carries a value of the wrong JSON type.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The complete state of one game controller, as a phone sends it. Values are kept
// exactly as received (no clamping); stick Y grows downwards.
struct CorvaneState {
    double lx = 0.0;
    double ly = 0.0;
    double rx = 0.0;
    double ry = 0.0;
    double lt = 0.0;
    double rt = 0.0;
    bool a = false;
    bool b = false;
    bool x = false;
    bool y = false;
    bool lb = false;
    bool rb = false;
    bool start = false;
    bool select = false;
    bool home = false;
    bool du = false;
    bool dd = false;
    bool dl = false;
    bool dr = false;
    bool ls = false;
    bool rs = false;

    // Decodes a JSON object key by key: missing or null takes the default, axes take
    // any JSON number, buttons only true/false. Throws ProtocolError on a wrong type.
    static CorvaneState fromMap(const nlohmann::json &object);

    // The 21 members in field order; axes as floats, buttons as booleans.
    nlohmann::ordered_json toMap() const;
    std::string toJson() const;

    bool operator==(const CorvaneState &) const = default;
};

// One mouse message: relative motion, optional button states, optional wheel notches.
struct MouseDelta {
    double dx = 0.0;
    double dy = 0.0;
    std::optional<bool> ld;
    std::optional<bool> rd;
    std::optional<double> sc;

    // None unless the object's "type" is exactly the string "mouse"; otherwise the
    // decoded record. Throws ProtocolError on a wrong type.
    static std::optional<MouseDelta> tryParse(const nlohmann::json &object);

    // {"type":"mouse","dx":…,"dy":…} plus "ld", "rd", "sc" when present, in that order.
    std::string toJson() const;

    bool operator==(const MouseDelta &) const = default;
};

// What one text frame from a phone turned out to be. std::monostate: the message
// was dropped (not JSON, not an object, or a value of the wrong type).
using PhoneMessage = std::variant<std::monostate, CorvaneState, MouseDelta>;

// Cheap bounds checked before any parsing: a phone message is a flat object of a few
// hundred bytes, so anything far larger or nested deeper cannot be one.
inline constexpr std::size_t maxPhoneMessageBytes = 8 * 1024;
inline constexpr int maxPhoneMessageDepth = 4;
bool withinPhoneMessageLimits(std::string_view text) noexcept;

// Decodes one text frame from a phone; text beyond the limits above is dropped unparsed.
// Never throws.
PhoneMessage decodePhoneMessage(std::string_view text) noexcept;

// The two ways decodePhoneMessage reads a frame, apart so that they can be checked
// against each other. A phone sends a flat object of plain keys and scalar values many
// times a second; decodeFlatMessage reads exactly that shape in one pass without building
// a document, and answers nothing for anything else (escapes, non-ASCII text, nested
// values, a number that is not plain), which decodeByDocument then reads in full. Where
// the first answers, both answers are the same.
std::optional<PhoneMessage> decodeFlatMessage(std::string_view text) noexcept;
PhoneMessage decodeByDocument(std::string_view text) noexcept;

// A game's rumble on a player's controller: each motor's share of full speed, 0 to 1.
// large is the low-frequency, strong motor, small the high-frequency, weak one; both 0
// is a stop.
struct Rumble {
    double large = 0.0;
    double small = 0.0;

    bool stopped() const { return large <= 0.0 && small <= 0.0; }
    bool operator==(const Rumble &) const = default;
};
// Its message, and the others the server sends, are in wire_messages.h.

} // namespace corvane
