#include "corvane_state.h"

#include "corvane_buttons.h"

#include <cmath>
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

PhoneMessage decodePhoneMessage(std::string_view text) noexcept
{
    if (!withinPhoneMessageLimits(text))
        return {};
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
