#include "corvane_state.h"

#include "corvane_buttons.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane {

namespace {

using json = nlohmann::json;

// Missing or null: the default. Any JSON number (integer or fractional): its value.
double readAxis(const json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return 0.0;
    if (!it->is_number())
        throw ProtocolError(std::string("not a number: ") + key);
    return it->get<double>();
}

// Missing or null: false. Only JSON true/false count; 0 and 1 do not.
bool readButton(const json &object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw ProtocolError("not a boolean: " + std::string(key));
    return it->get<bool>();
}

std::optional<bool> readOptionalButton(const json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_boolean())
        throw ProtocolError(std::string("not a boolean: ") + key);
    return it->get<bool>();
}

std::optional<double> readOptionalNumber(const json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        throw ProtocolError(std::string("not a number: ") + key);
    return it->get<double>();
}

bool isMouseMessage(const json &object)
{
    const auto it = object.find("type");
    return it != object.end() && it->is_string() && it->get_ref<const std::string &>() == "mouse";
}

} // namespace

CorvaneState CorvaneState::fromMap(const json &object)
{
    if (!object.is_object())
        throw ProtocolError("not an object");
    CorvaneState s;
    s.lx = readAxis(object, "lx");
    s.ly = readAxis(object, "ly");
    s.rx = readAxis(object, "rx");
    s.ry = readAxis(object, "ry");
    s.lt = readAxis(object, "lt");
    s.rt = readAxis(object, "rt");
    for (const auto &button : corvaneButtons)
        s.*(button.member) = readButton(object, button.key);
    return s;
}

nlohmann::ordered_json CorvaneState::toMap() const
{
    nlohmann::ordered_json j{
        {"lx", lx}, {"ly", ly}, {"rx", rx}, {"ry", ry}, {"lt", lt}, {"rt", rt},
    };
    for (const auto &button : corvaneButtons)
        j[std::string(button.key)] = this->*(button.member);
    return j;
}

std::string CorvaneState::toJson() const
{
    return toMap().dump();
}

std::optional<MouseDelta> MouseDelta::tryParse(const json &object)
{
    if (!object.is_object() || !isMouseMessage(object))
        return std::nullopt;
    MouseDelta m;
    m.dx = readAxis(object, "dx");
    m.dy = readAxis(object, "dy");
    m.ld = readOptionalButton(object, "ld");
    m.rd = readOptionalButton(object, "rd");
    m.sc = readOptionalNumber(object, "sc");
    return m;
}

std::string MouseDelta::toJson() const
{
    nlohmann::ordered_json j{{"type", "mouse"}, {"dx", dx}, {"dy", dy}};
    if (ld)
        j["ld"] = *ld;
    if (rd)
        j["rd"] = *rd;
    if (sc)
        j["sc"] = *sc;
    return j.dump();
}

bool withinPhoneMessageLimits(std::string_view text) noexcept
{
    if (text.size() > maxPhoneMessageBytes)
        return false;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxPhoneMessageDepth)
                return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

PhoneMessage decodeByDocument(std::string_view text) noexcept
{
    try {
        // No exceptions from the parser: invalid text, and numbers beyond a double's
        // range (1e400), give a discarded value.
        const json object = json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (!object.is_object())
            return {};
        if (isMouseMessage(object))
            return *MouseDelta::tryParse(object);
        return CorvaneState::fromMap(object);
    } catch (...) {
        // A wrong type, or anything else going wrong: the message is dropped whole.
        return {};
    }
}

namespace {

// What one known key of a flat message held, for the decision made after the whole
// object was read (a key may come more than once: the last one counts, as in a document).
struct FlatValue {
    enum Kind : std::uint8_t { absent, null, boolean, number, text, mouseText } kind = absent;
    bool flag = false;
    double value = 0.0;
};

// The keys the decision looks at: the six axes, the 15 buttons, and the mouse's own.
enum FlatKey : int { lxKey, lyKey, rxKey, ryKey, ltKey, rtKey, firstButtonKey };
constexpr int typeKey = firstButtonKey + int(corvaneButtons.size());
constexpr int dxKey = typeKey + 1, dyKey = typeKey + 2, ldKey = typeKey + 3, rdKey = typeKey + 4, scKey = typeKey + 5;
constexpr int flatKeyCount = scKey + 1;

int flatKeyOf(std::string_view key)
{
    static constexpr std::string_view axes[] = {"lx", "ly", "rx", "ry", "lt", "rt"};
    for (int i = 0; i < 6; ++i)
        if (key == axes[i])
            return i;
    for (std::size_t i = 0; i < corvaneButtons.size(); ++i)
        if (key == corvaneButtons[i].key)
            return firstButtonKey + int(i);
    static constexpr std::string_view mouseKeys[] = {"type", "dx", "dy", "ld", "rd", "sc"};
    for (int i = 0; i < 6; ++i)
        if (key == mouseKeys[i])
            return typeKey + i;
    return -1;
}

// The same rules as the document reading above, applied to the values read.
struct FlatRules {
    const std::array<FlatValue, flatKeyCount> &values;
    bool wrongType = false;

    double axis(int key)
    {
        const FlatValue &v = values[std::size_t(key)];
        if (v.kind == FlatValue::absent || v.kind == FlatValue::null)
            return 0.0;
        wrongType |= v.kind != FlatValue::number;
        return v.value;
    }
    bool button(int key)
    {
        const FlatValue &v = values[std::size_t(key)];
        if (v.kind == FlatValue::absent || v.kind == FlatValue::null)
            return false;
        wrongType |= v.kind != FlatValue::boolean;
        return v.flag;
    }
    std::optional<bool> optionalButton(int key)
    {
        const FlatValue &v = values[std::size_t(key)];
        if (v.kind == FlatValue::absent || v.kind == FlatValue::null)
            return std::nullopt;
        return button(key);
    }
    std::optional<double> optionalNumber(int key)
    {
        const FlatValue &v = values[std::size_t(key)];
        if (v.kind == FlatValue::absent || v.kind == FlatValue::null)
            return std::nullopt;
        return axis(key);
    }
};

} // namespace

std::optional<PhoneMessage> decodeFlatMessage(std::string_view text) noexcept
{
    const char *p = text.data();
    const char *const end = p + text.size();
    auto skipSpace = [&] {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    };
    // A string without escapes, control characters or bytes beyond ASCII (which the
    // document reading would check as UTF-8); p is on its opening quote.
    auto plainString = [&]() -> std::optional<std::string_view> {
        const char *const start = ++p;
        while (p != end && *p != '"') {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '\\' || c < 0x20 || c >= 0x80)
                return std::nullopt;
            ++p;
        }
        if (p == end)
            return std::nullopt;
        return std::string_view(start, std::size_t(p++ - start));
    };
    auto word = [&](std::string_view w) {
        if (std::size_t(end - p) < w.size() || std::string_view(p, w.size()) != w)
            return false;
        p += w.size();
        return true;
    };
    // A number in JSON's own grammar; its value as a double, read exactly.
    auto plainNumber = [&]() -> std::optional<double> {
        const char *const start = p;
        auto digits = [&] {
            const char *const first = p;
            while (p != end && *p >= '0' && *p <= '9')
                ++p;
            return p != first;
        };
        if (p != end && *p == '-')
            ++p;
        if (p != end && *p == '0')
            ++p;
        else if (!digits())
            return std::nullopt;
        bool whole = true;
        if (p != end && *p == '.' && (whole = false, ++p, !digits()))
            return std::nullopt;
        if (p != end && (*p == 'e' || *p == 'E')) {
            whole = false;
            ++p;
            if (p != end && (*p == '+' || *p == '-'))
                ++p;
            if (!digits())
                return std::nullopt;
        }
        double value = 0.0;
        const auto [stop, error] = std::from_chars(start, p, value);
        // Beyond a double's range, either way: left to the document reading.
        if (error != std::errc() || stop != p || !std::isfinite(value))
            return std::nullopt;
        // A whole number is read as an integer first there, so "-0" is plain zero.
        return whole && value == 0.0 ? 0.0 : value;
    };

    std::array<FlatValue, flatKeyCount> values{};
    skipSpace();
    if (p == end || *p++ != '{')
        return std::nullopt;
    skipSpace();
    if (p != end && *p == '}') {
        ++p;
    } else {
        for (;;) {
            if (p == end || *p != '"')
                return std::nullopt;
            const auto key = plainString();
            if (!key)
                return std::nullopt;
            skipSpace();
            if (p == end || *p++ != ':')
                return std::nullopt;
            skipSpace();
            if (p == end)
                return std::nullopt;
            FlatValue value;
            if (*p == '"') {
                const auto string = plainString();
                if (!string)
                    return std::nullopt;
                value.kind = *string == "mouse" ? FlatValue::mouseText : FlatValue::text;
            } else if (word("true")) {
                value = {FlatValue::boolean, true};
            } else if (word("false")) {
                value = {FlatValue::boolean, false};
            } else if (word("null")) {
                value.kind = FlatValue::null;
            } else if (const auto number = plainNumber()) {
                value.kind = FlatValue::number;
                value.value = *number;
            } else {
                return std::nullopt; // nested, or not JSON: the document reading decides
            }
            if (const int known = flatKeyOf(*key); known >= 0)
                values[std::size_t(known)] = value;
            skipSpace();
            if (p == end)
                return std::nullopt;
            if (*p == '}') {
                ++p;
                break;
            }
            if (*p++ != ',')
                return std::nullopt;
            skipSpace();
        }
    }
    skipSpace();
    if (p != end)
        return std::nullopt;

    FlatRules rules{values};
    if (values[typeKey].kind == FlatValue::mouseText) {
        MouseDelta m;
        m.dx = rules.axis(dxKey);
        m.dy = rules.axis(dyKey);
        m.ld = rules.optionalButton(ldKey);
        m.rd = rules.optionalButton(rdKey);
        m.sc = rules.optionalNumber(scKey);
        if (rules.wrongType)
            return PhoneMessage{};
        return PhoneMessage{m};
    }
    CorvaneState s;
    s.lx = rules.axis(lxKey);
    s.ly = rules.axis(lyKey);
    s.rx = rules.axis(rxKey);
    s.ry = rules.axis(ryKey);
    s.lt = rules.axis(ltKey);
    s.rt = rules.axis(rtKey);
    for (std::size_t i = 0; i < corvaneButtons.size(); ++i)
        s.*(corvaneButtons[i].member) = rules.button(firstButtonKey + int(i));
    if (rules.wrongType)
        return PhoneMessage{};
    return PhoneMessage{s};
}

PhoneMessage decodePhoneMessage(std::string_view text) noexcept
{
    if (!withinPhoneMessageLimits(text))
        return {};
    if (auto message = decodeFlatMessage(text))
        return *std::move(message);
    return decodeByDocument(text);
}

std::string playerNumberMessage(int number)
{
    return nlohmann::ordered_json{{"type", "player"}, {"number", number}}.dump();
}

std::optional<int> parsePlayerNumber(std::string_view text) noexcept
{
    try {
        const json object = json::parse(text, nullptr, false);
        if (!object.is_object())
            return std::nullopt;
        const auto type = object.find("type");
        if (type == object.end() || !type->is_string() || type->get_ref<const std::string &>() != "player")
            return std::nullopt;
        const auto number = object.find("number");
        if (number == object.end() || !number->is_number())
            return std::nullopt;
        // Drop the fraction; a value outside int's range is not a player number (and
        // converting it would be undefined behaviour).
        const double value = std::trunc(number->get<double>());
        if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()))
            return std::nullopt;
        if (number->is_number_integer())
            return static_cast<int>(number->get<std::int64_t>());
        return static_cast<int>(value);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace corvane
