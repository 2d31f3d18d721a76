#include "key_catalogue.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

namespace {

// HID usages (page 0x07) of the letters A..Z are 0x04..0x1D.
constexpr std::uint16_t letterUsage(char upper) { return static_cast<std::uint16_t>(0x04 + (upper - 'A')); }

struct Catalogue {
    // A deque keeps every entry where it was first built, so pointers stay valid.
    std::deque<KeyDef> keys;
    std::deque<std::string> texts; // backing store for generated ids and labels
    std::vector<const KeyDef *> ordered;
    std::unordered_map<std::string_view, const KeyDef *> byId;
    std::unordered_map<std::uint16_t, const KeyDef *> byPhysical;

    std::string_view keep(std::string text) { return texts.emplace_back(std::move(text)); }

    void add(std::string_view id, std::string_view label, std::uint16_t usage, std::uint16_t scan,
             bool extended = false)
    {
        keys.emplace_back(id, label, usage, scan, extended);
    }

    void letterRow(std::string_view letters, std::uint16_t firstScan)
    {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const char upper = letters[i];
            const auto label = keep(std::string(1, upper));
            const auto id = keep(std::string(1, static_cast<char>(upper - 'A' + 'a')));
            add(id, label, letterUsage(upper), static_cast<std::uint16_t>(firstScan + i));
        }
    }

    Catalogue()
    {
        add("esc", "Esc", 0x29, 1);
        for (int n = 1; n <= 9; ++n) {
            const auto digit = keep(std::to_string(n));
            add(digit, digit, static_cast<std::uint16_t>(0x1E + n - 1), static_cast<std::uint16_t>(n + 1));
        }
        add("0", "0", 0x27, 11);
        add("minus", "-", 0x2D, 12);
        add("equal", "=", 0x2E, 13);
        add("backspace", "Backspace", 0x2A, 14);
        add("tab", "Tab", 0x2B, 15);
        letterRow("QWERTYUIOP", 16);
        add("bracketLeft", "[", 0x2F, 26);
        add("bracketRight", "]", 0x30, 27);
        add("enter", "Enter", 0x28, 28);
        add("ctrlLeft", "L-Ctrl", 0xE0, 29);
        letterRow("ASDFGHJKL", 30);
        add("semicolon", ";", 0x33, 39);
        add("quote", "'", 0x34, 40);
        add("backquote", "`", 0x35, 41);
        add("shiftLeft", "L-Shift", 0xE1, 42);
        add("backslash", "\\", 0x31, 43);
        letterRow("ZXCVBNM", 44);
        add("comma", ",", 0x36, 51);
        add("period", ".", 0x37, 52);
        add("slash", "/", 0x38, 53);
        add("shiftRight", "R-Shift", 0xE5, 54);
        add("numMultiply", "Num *", 0x55, 55);
        add("altLeft", "L-Alt", 0xE2, 56);
        add("space", "Space", 0x2C, 57);
        add("capsLock", "Caps Lock", 0x39, 58);
        for (int n = 1; n <= 10; ++n)
            add(keep("f" + std::to_string(n)), keep("F" + std::to_string(n)),
                static_cast<std::uint16_t>(0x3A + n - 1), static_cast<std::uint16_t>(n + 58));
        add("f11", "F11", 0x44, 87);
        add("f12", "F12", 0x45, 88);
        add("num7", "Num 7", 0x5F, 71);
        add("num8", "Num 8", 0x60, 72);
        add("num9", "Num 9", 0x61, 73);
        add("numSubtract", "Num -", 0x56, 74);
        add("num4", "Num 4", 0x5C, 75);
        add("num5", "Num 5", 0x5D, 76);
        add("num6", "Num 6", 0x5E, 77);
        add("numAdd", "Num +", 0x57, 78);
        add("num1", "Num 1", 0x59, 79);
        add("num2", "Num 2", 0x5A, 80);
        add("num3", "Num 3", 0x5B, 81);
        add("num0", "Num 0", 0x62, 82);
        add("numDecimal", "Num .", 0x63, 83);
        add("numEnter", "Num Enter", 0x58, 28, true);
        add("numDivide", "Num /", 0x54, 53, true);
        add("ctrlRight", "R-Ctrl", 0xE4, 29, true);
        add("altRight", "R-Alt", 0xE6, 56, true);
        add("home", "Home", 0x4A, 71, true);
        add("up", "\u2191", 0x52, 72, true);
        add("pageUp", "Page Up", 0x4B, 73, true);
        add("left", "\u2190", 0x50, 75, true);
        add("right", "\u2192", 0x4F, 77, true);
        add("end", "End", 0x4D, 79, true);
        add("down", "\u2193", 0x51, 80, true);
        add("pageDown", "Page Down", 0x4E, 81, true);
        add("insert", "Insert", 0x49, 82, true);
        add("delete", "Delete", 0x4C, 83, true);

        for (const KeyDef &key : keys) {
            ordered.push_back(&key);
            byId.emplace(key.id, &key);
            byPhysical.emplace(key.physicalKey, &key);
        }
    }
};

const Catalogue &catalogue()
{
    static const Catalogue instance;
    return instance;
}

} // namespace

std::span<const KeyDef *const> supportedKeys()
{
    return catalogue().ordered;
}

const KeyDef *keysById(std::string_view id)
{
    const auto &map = catalogue().byId;
    const auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

const KeyDef *keysByPhysical(std::uint16_t hidUsage)
{
    const auto &map = catalogue().byPhysical;
    const auto it = map.find(hidUsage);
    return it == map.end() ? nullptr : it->second;
}

} // namespace corvane
