/*
 * Translates a catalogue key id into the Linux input event code of that key, through a hash table
 * that is filled on the first lookup and only read afterwards.
 */
#include "key_codes.h"

#include <linux/input-event-codes.h>

#include <unordered_map>

namespace corvane::uinput {

namespace {

// One line per catalogue entry, by id. Keys the PC keyboard sends with the E0 prefix
// have codes of their own here (KEY_KPENTER, not KEY_ENTER).
const std::unordered_map<std::string_view, std::uint16_t> &table()
{
    // The keys are views, not copies, which works because string literals live as long as the
    // program; an id from a temporary string would dangle. Each id may appear once: the map keeps
    // a single entry per key and drops a duplicate without an error. Initialising a local static
    // is thread-safe in C++.
    static const std::unordered_map<std::string_view, std::uint16_t> codes = {
        {"esc", KEY_ESC},
        {"1", KEY_1}, {"2", KEY_2}, {"3", KEY_3}, {"4", KEY_4}, {"5", KEY_5},
        {"6", KEY_6}, {"7", KEY_7}, {"8", KEY_8}, {"9", KEY_9}, {"0", KEY_0},
        {"minus", KEY_MINUS}, {"equal", KEY_EQUAL}, {"backspace", KEY_BACKSPACE}, {"tab", KEY_TAB},
        {"q", KEY_Q}, {"w", KEY_W}, {"e", KEY_E}, {"r", KEY_R}, {"t", KEY_T},
        {"y", KEY_Y}, {"u", KEY_U}, {"i", KEY_I}, {"o", KEY_O}, {"p", KEY_P},
        {"bracketLeft", KEY_LEFTBRACE}, {"bracketRight", KEY_RIGHTBRACE}, {"enter", KEY_ENTER},
        {"ctrlLeft", KEY_LEFTCTRL},
        {"a", KEY_A}, {"s", KEY_S}, {"d", KEY_D}, {"f", KEY_F}, {"g", KEY_G},
        {"h", KEY_H}, {"j", KEY_J}, {"k", KEY_K}, {"l", KEY_L},
        {"semicolon", KEY_SEMICOLON}, {"quote", KEY_APOSTROPHE}, {"backquote", KEY_GRAVE},
        {"shiftLeft", KEY_LEFTSHIFT}, {"backslash", KEY_BACKSLASH},
        {"z", KEY_Z}, {"x", KEY_X}, {"c", KEY_C}, {"v", KEY_V}, {"b", KEY_B}, {"n", KEY_N}, {"m", KEY_M},
        {"comma", KEY_COMMA}, {"period", KEY_DOT}, {"slash", KEY_SLASH}, {"shiftRight", KEY_RIGHTSHIFT},
        {"numMultiply", KEY_KPASTERISK}, {"altLeft", KEY_LEFTALT}, {"space", KEY_SPACE},
        {"capsLock", KEY_CAPSLOCK},
        {"f1", KEY_F1}, {"f2", KEY_F2}, {"f3", KEY_F3}, {"f4", KEY_F4}, {"f5", KEY_F5},
        {"f6", KEY_F6}, {"f7", KEY_F7}, {"f8", KEY_F8}, {"f9", KEY_F9}, {"f10", KEY_F10},
        {"f11", KEY_F11}, {"f12", KEY_F12},
        {"num7", KEY_KP7}, {"num8", KEY_KP8}, {"num9", KEY_KP9}, {"numSubtract", KEY_KPMINUS},
        {"num4", KEY_KP4}, {"num5", KEY_KP5}, {"num6", KEY_KP6}, {"numAdd", KEY_KPPLUS},
        {"num1", KEY_KP1}, {"num2", KEY_KP2}, {"num3", KEY_KP3}, {"num0", KEY_KP0},
        {"numDecimal", KEY_KPDOT},
        {"numEnter", KEY_KPENTER}, {"numDivide", KEY_KPSLASH}, {"ctrlRight", KEY_RIGHTCTRL},
        {"altRight", KEY_RIGHTALT}, {"home", KEY_HOME}, {"up", KEY_UP}, {"pageUp", KEY_PAGEUP},
        {"left", KEY_LEFT}, {"right", KEY_RIGHT}, {"end", KEY_END}, {"down", KEY_DOWN},
        {"pageDown", KEY_PAGEDOWN}, {"insert", KEY_INSERT}, {"delete", KEY_DELETE},
    };
    return codes;
}

} // namespace

// The match is exact and case-sensitive: "capsLock" is found, "capslock" gives nullopt, as does an
// id the table lacks. The result is the kernel's key number, not a character: "1" gives KEY_1,
// which is 2, while "enter" gives 28 and "numEnter" 96.
std::optional<std::uint16_t> keyCodeFor(std::string_view catalogueId)
{
    const auto &codes = table();
    const auto it = codes.find(catalogueId);
    if (it == codes.end())
        return std::nullopt;
    return it->second;
}

} // namespace corvane::uinput
