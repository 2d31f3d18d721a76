/*
 * Translates key codes between USB HID usages and two native numberings, set 1 make codes and XKB
 * keycodes, by searching one constant table. Each conversion matches one column and reads another
 * from the row it finds, or returns nullopt when no row matches; no state is kept between calls.
 * Rows without an id take part too, so Num Lock's 0x145 becomes 0x53 and can be told apart from an
 * unknown code.
 */
#include "key_positions.h"

#include <algorithm>

namespace corvane {

namespace {

// The catalogue's 97 keys in catalogue order (the order of the key list and of the
// device's key set), then the rest of a full-size keyboard. A key the PC keyboard sends
// with the E0 prefix has an evdev code of its own (Keypad Enter: 96, not Enter's 28);
// for every other key of the catalogue the evdev code is the set 1 code.
constexpr KeyPosition positions[] = {
    // id, label, HID usage, set 1, evdev
    {"esc", "Esc", 0x29, 0x01, 1},
    {"1", "1", 0x1E, 0x02, 2},
    {"2", "2", 0x1F, 0x03, 3},
    {"3", "3", 0x20, 0x04, 4},
    {"4", "4", 0x21, 0x05, 5},
    {"5", "5", 0x22, 0x06, 6},
    {"6", "6", 0x23, 0x07, 7},
    {"7", "7", 0x24, 0x08, 8},
    {"8", "8", 0x25, 0x09, 9},
    {"9", "9", 0x26, 0x0A, 10},
    {"0", "0", 0x27, 0x0B, 11},
    {"minus", "-", 0x2D, 0x0C, 12},
    {"equal", "=", 0x2E, 0x0D, 13},
    {"backspace", "Backspace", 0x2A, 0x0E, 14},
    {"tab", "Tab", 0x2B, 0x0F, 15},
    {"q", "Q", 0x14, 0x10, 16},
    {"w", "W", 0x1A, 0x11, 17},
    {"e", "E", 0x08, 0x12, 18},
    {"r", "R", 0x15, 0x13, 19},
    {"t", "T", 0x17, 0x14, 20},
    {"y", "Y", 0x1C, 0x15, 21},
    {"u", "U", 0x18, 0x16, 22},
    {"i", "I", 0x0C, 0x17, 23},
    {"o", "O", 0x12, 0x18, 24},
    {"p", "P", 0x13, 0x19, 25},
    {"bracketLeft", "[", 0x2F, 0x1A, 26},
    {"bracketRight", "]", 0x30, 0x1B, 27},
    {"enter", "Enter", 0x28, 0x1C, 28},
    {"ctrlLeft", "L-Ctrl", 0xE0, 0x1D, 29},
    {"a", "A", 0x04, 0x1E, 30},
    {"s", "S", 0x16, 0x1F, 31},
    {"d", "D", 0x07, 0x20, 32},
    {"f", "F", 0x09, 0x21, 33},
    {"g", "G", 0x0A, 0x22, 34},
    {"h", "H", 0x0B, 0x23, 35},
    {"j", "J", 0x0D, 0x24, 36},
    {"k", "K", 0x0E, 0x25, 37},
    {"l", "L", 0x0F, 0x26, 38},
    {"semicolon", ";", 0x33, 0x27, 39},
    {"quote", "'", 0x34, 0x28, 40},
    {"backquote", "`", 0x35, 0x29, 41},
    {"shiftLeft", "L-Shift", 0xE1, 0x2A, 42},
    {"backslash", "\\", 0x31, 0x2B, 43},
    {"z", "Z", 0x1D, 0x2C, 44},
    {"x", "X", 0x1B, 0x2D, 45},
    {"c", "C", 0x06, 0x2E, 46},
    {"v", "V", 0x19, 0x2F, 47},
    {"b", "B", 0x05, 0x30, 48},
    {"n", "N", 0x11, 0x31, 49},
    {"m", "M", 0x10, 0x32, 50},
    {"comma", ",", 0x36, 0x33, 51},
    {"period", ".", 0x37, 0x34, 52},
    {"slash", "/", 0x38, 0x35, 53},
    {"shiftRight", "R-Shift", 0xE5, 0x36, 54},
    {"numMultiply", "Num *", 0x55, 0x37, 55},
    {"altLeft", "L-Alt", 0xE2, 0x38, 56},
    {"space", "Space", 0x2C, 0x39, 57},
    {"capsLock", "Caps Lock", 0x39, 0x3A, 58},
    {"f1", "F1", 0x3A, 0x3B, 59},
    {"f2", "F2", 0x3B, 0x3C, 60},
    {"f3", "F3", 0x3C, 0x3D, 61},
    {"f4", "F4", 0x3D, 0x3E, 62},
    {"f5", "F5", 0x3E, 0x3F, 63},
    {"f6", "F6", 0x3F, 0x40, 64},
    {"f7", "F7", 0x40, 0x41, 65},
    {"f8", "F8", 0x41, 0x42, 66},
    {"f9", "F9", 0x42, 0x43, 67},
    {"f10", "F10", 0x43, 0x44, 68},
    {"f11", "F11", 0x44, 0x57, 87},
    {"f12", "F12", 0x45, 0x58, 88},
    {"num7", "Num 7", 0x5F, 0x47, 71},
    {"num8", "Num 8", 0x60, 0x48, 72},
    {"num9", "Num 9", 0x61, 0x49, 73},
    {"numSubtract", "Num -", 0x56, 0x4A, 74},
    {"num4", "Num 4", 0x5C, 0x4B, 75},
    {"num5", "Num 5", 0x5D, 0x4C, 76},
    {"num6", "Num 6", 0x5E, 0x4D, 77},
    {"numAdd", "Num +", 0x57, 0x4E, 78},
    {"num1", "Num 1", 0x59, 0x4F, 79},
    {"num2", "Num 2", 0x5A, 0x50, 80},
    {"num3", "Num 3", 0x5B, 0x51, 81},
    {"num0", "Num 0", 0x62, 0x52, 82},
    {"numDecimal", "Num .", 0x63, 0x53, 83},
    {"numEnter", "Num Enter", 0x58, 0x11C, 96},
    {"numDivide", "Num /", 0x54, 0x135, 98},
    {"ctrlRight", "R-Ctrl", 0xE4, 0x11D, 97},
    {"altRight", "R-Alt", 0xE6, 0x138, 100},
    {"home", "Home", 0x4A, 0x147, 102},
    {"up", "\u2191", 0x52, 0x148, 103},
    {"pageUp", "Page Up", 0x4B, 0x149, 104},
    {"left", "\u2190", 0x50, 0x14B, 105},
    {"right", "\u2192", 0x4F, 0x14D, 106},
    {"end", "End", 0x4D, 0x14F, 107},
    {"down", "\u2193", 0x51, 0x150, 108},
    {"pageDown", "Page Down", 0x4E, 0x151, 109},
    {"insert", "Insert", 0x49, 0x152, 110},
    {"delete", "Delete", 0x4C, 0x153, 111},
    // Recognised but not mappable.
    {"", "Num Lock", 0x53, 0x145, 69}, // Windows reports it with the E0 flag
    {"", "Scroll Lock", 0x47, 0x46, 70},
    {"", "ISO \\", 0x64, 0x56, 86}, // the extra key beside left shift on ISO keyboards
    {"", "Print Screen", 0x46, 0x137, 99},
    {"", "Pause", 0x48, 0x45, 119}, // Windows reports the bare 0x45
    {"", "L-GUI", 0xE3, 0x15B, 125},
    {"", "R-GUI", 0xE7, 0x15C, 126},
    {"", "Menu", 0x65, 0x15D, 127},
    {"", "F13", 0x68, 0x64, 183},
    {"", "F14", 0x69, 0x65, 184},
    {"", "F15", 0x6A, 0x66, 185},
    {"", "F16", 0x6B, 0x67, 186},
    {"", "F17", 0x6C, 0x68, 187},
    {"", "F18", 0x6D, 0x69, 188},
    {"", "F19", 0x6E, 0x6A, 189},
    {"", "F20", 0x6F, 0x6B, 190},
    {"", "F21", 0x70, 0x6C, 191},
    {"", "F22", 0x71, 0x6D, 192},
    {"", "F23", 0x72, 0x6E, 193},
    {"", "F24", 0x73, 0x76, 194},
};

// Linear search over the table: pick reads one column of a row, and the first row equal to value
// wins. A code must therefore not be repeated within a column, or the later row cannot be reached
// through it. The pointer returned refers to the static table, so it stays valid after the call.
template <typename Value, typename Pick>
const KeyPosition *find(Value value, Pick pick)
{
    const auto found = std::ranges::find_if(positions, [&](const KeyPosition &p) { return pick(p) == value; });
    return found == std::end(positions) ? nullptr : &*found;
}

// XKB keycodes are the evdev code plus this, so Esc, evdev 1, arrives as 9.
constexpr std::uint32_t xkbOffset = 8;

} // namespace

// A view of the static table, not a copy. The unmappable rows are included, so a caller that wants
// only catalogue keys must skip empty ids.
std::span<const KeyPosition> keyPositions()
{
    return positions;
}

// Bit 8 takes part in the match: 0x1D is L-Ctrl and gives 0xE0, while 0x11D is R-Ctrl and gives
// 0xE4. A caller that drops the prefix bit gets the wrong key.
std::optional<std::uint16_t> hidUsageFromSet1(std::uint32_t scanCode)
{
    // The full 32-bit value is compared, so 0x1001D matches no row instead of being cut down to
    // 0x1D.
    if (const auto *p = find(scanCode, [](const KeyPosition &k) { return std::uint32_t{k.set1}; }))
        return p->hid;
    return std::nullopt;
}

std::optional<std::uint16_t> hidUsageFromXkbKeycode(std::uint32_t keycode)
{
    // The subtraction below is unsigned, so a keycode under 8 would wrap to a huge number. 8
    // itself becomes 0, which no row has, and also ends in nullopt.
    if (keycode < xkbOffset)
        return std::nullopt;
    // Keycode 38 minus 8 is 30, the row of A, which gives usage 0x04.
    if (const auto *p = find(keycode - xkbOffset, [](const KeyPosition &k) { return std::uint32_t{k.evdev}; }))
        return p->hid;
    return std::nullopt;
}

// The reverse of hidUsageFromSet1(), with the E0 mark left in: Up, usage 0x52, gives 0x148, while
// Num 8, usage 0x60, gives 0x48. Only bit 8 keeps the two apart.
std::optional<std::uint32_t> set1FromHidUsage(std::uint16_t hidUsage)
{
    if (const auto *p = find(hidUsage, [](const KeyPosition &k) { return k.hid; }))
        return p->set1;
    return std::nullopt;
}

// The reverse of hidUsageFromXkbKeycode(), so the offset is added back: Num Enter, usage 0x58, has
// evdev code 96 and gives 104.
std::optional<std::uint32_t> xkbKeycodeFromHidUsage(std::uint16_t hidUsage)
{
    if (const auto *p = find(hidUsage, [](const KeyPosition &k) { return k.hid; }))
        return p->evdev + xkbOffset;
    return std::nullopt;
}

} // namespace corvane
