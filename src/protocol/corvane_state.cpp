#include "corvane_state.h"

#include "corvane_buttons.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane {

namespace {

using json = nlohmann::json;

// What a message held under each key the decoding looks at, by kind; the decision is
// made from these once the whole object was read, the same way whichever reading filled
// them in (a key given twice: the last one counts, as in a JSON document).
struct KnownValue {
    enum Kind : std::uint8_t { absent, null, boolean, number, mouseText, other } kind = absent;
    bool flag = false;
    double value = 0.0;
};

// The keys looked at: the six axes, the 15 buttons, and the mouse message's own.
enum KnownKey : int { lxKey, lyKey, rxKey, ryKey, ltKey, rtKey, firstButtonKey };
constexpr int typeKey = firstButtonKey + int(corvaneButtons.size());
constexpr int dxKey = typeKey + 1, dyKey = typeKey + 2, ldKey = typeKey + 3, rdKey = typeKey + 4, scKey = typeKey + 5;
constexpr int knownKeyCount = scKey + 1;
using KnownValues = std::array<KnownValue, knownKeyCount>;

constexpr auto knownKeyNames = [] {
    std::array<std::string_view, knownKeyCount> names{"lx", "ly", "rx", "ry", "lt", "rt"};
    for (std::size_t i = 0; i < corvaneButtons.size(); ++i)
        names[std::size_t(firstButtonKey) + i] = corvaneButtons[i].key;
    const std::string_view mouseKeys[] = {"type", "dx", "dy", "ld", "rd", "sc"};
    for (int i = 0; i < 6; ++i)
        names[std::size_t(typeKey + i)] = mouseKeys[i];
    return names;
}();

int knownKeyOf(std::string_view key)
{
    for (int i = 0; i < knownKeyCount; ++i)
        if (knownKeyNames[std::size_t(i)] == key)
            return i;
    return -1;
}

bool missing(const KnownValue &v)
{
    return v.kind == KnownValue::absent || v.kind == KnownValue::null;
}

// Missing or null: the default. Any JSON number (integer or fractional): its value.
double axis(const KnownValues &values, int key)
{
    const KnownValue &v = values[std::size_t(key)];
    if (missing(v))
        return 0.0;
    if (v.kind != KnownValue::number)
        throw ProtocolError("not a number: " + std::string(knownKeyNames[std::size_t(key)]));
    return v.value;
}

// Missing or null: false. Only JSON true/false count; 0 and 1 do not.
bool button(const KnownValues &values, int key)
{
    const KnownValue &v = values[std::size_t(key)];
    if (missing(v))
        return false;
    if (v.kind != KnownValue::boolean)
        throw ProtocolError("not a boolean: " + std::string(knownKeyNames[std::size_t(key)]));
    return v.flag;
}

std::optional<bool> optionalButton(const KnownValues &values, int key)
{
    if (missing(values[std::size_t(key)]))
        return std::nullopt;
    return button(values, key);
}

std::optional<double> optionalNumber(const KnownValues &values, int key)
{
    if (missing(values[std::size_t(key)]))
        return std::nullopt;
    return axis(values, key);
}

bool isMouseMessage(const KnownValues &values)
{
    return values[typeKey].kind == KnownValue::mouseText;
}

// The rules of both messages; each throws ProtocolError on a value of the wrong type.
CorvaneState stateFrom(const KnownValues &values)
{
    CorvaneState s;
    s.lx = axis(values, lxKey);
    s.ly = axis(values, lyKey);
    s.rx = axis(values, rxKey);
    s.ry = axis(values, ryKey);
    s.lt = axis(values, ltKey);
    s.rt = axis(values, rtKey);
    for (std::size_t i = 0; i < corvaneButtons.size(); ++i)
        s.*(corvaneButtons[i].member) = button(values, firstButtonKey + int(i));
    return s;
}

MouseDelta mouseFrom(const KnownValues &values)
{
    MouseDelta m;
    m.dx = axis(values, dxKey);
    m.dy = axis(values, dyKey);
    m.ld = optionalButton(values, ldKey);
    m.rd = optionalButton(values, rdKey);
    m.sc = optionalNumber(values, scKey);
    return m;
}

PhoneMessage messageFrom(const KnownValues &values)
{
    if (isMouseMessage(values))
        return mouseFrom(values);
    return stateFrom(values);
}

// The known keys of a JSON object.
KnownValues valuesOf(const json &object)
{
    KnownValues values{};
    for (const auto &[key, item] : object.items()) {
        const int known = knownKeyOf(key);
        if (known < 0)
            continue;
        KnownValue &v = values[std::size_t(known)];
        if (item.is_null())
            v.kind = KnownValue::null;
        else if (item.is_boolean())
            v = {KnownValue::boolean, item.get<bool>()};
        else if (item.is_number())
            v = {KnownValue::number, false, item.get<double>()};
        else if (item.is_string() && item.get_ref<const std::string &>() == "mouse")
            v.kind = KnownValue::mouseText;
        else
            v.kind = KnownValue::other;
    }
    return values;
}

} // namespace

CorvaneState CorvaneState::fromMap(const json &object)
{
    if (!object.is_object())
        throw ProtocolError("not an object");
    return stateFrom(valuesOf(object));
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
    if (!object.is_object())
        return std::nullopt;
    const KnownValues values = valuesOf(object);
    if (!isMouseMessage(values))
        return std::nullopt;
    return mouseFrom(values);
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
        return messageFrom(valuesOf(object));
    } catch (...) {
        // A wrong type, or anything else going wrong: the message is dropped whole.
        return {};
    }
}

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

    KnownValues values{};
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
            KnownValue value;
            if (*p == '"') {
                const auto string = plainString();
                if (!string)
                    return std::nullopt;
                value.kind = *string == "mouse" ? KnownValue::mouseText : KnownValue::other;
            } else if (word("true")) {
                value = {KnownValue::boolean, true};
            } else if (word("false")) {
                value = {KnownValue::boolean, false};
            } else if (word("null")) {
                value.kind = KnownValue::null;
            } else if (const auto number = plainNumber()) {
                value.kind = KnownValue::number;
                value.value = *number;
            } else {
                return std::nullopt; // nested, or not JSON: the document reading decides
            }
            if (const int known = knownKeyOf(*key); known >= 0)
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

    try {
        return messageFrom(values);
    } catch (...) {
        return PhoneMessage{}; // a value of the wrong type: dropped whole
    }
}

PhoneMessage decodePhoneMessage(std::string_view text) noexcept
{
    if (!withinPhoneMessageLimits(text))
        return {};
    if (auto message = decodeFlatMessage(text))
        return *std::move(message);
    return decodeByDocument(text);
}

} // namespace corvane
