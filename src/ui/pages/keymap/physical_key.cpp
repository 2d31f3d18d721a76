#include "physical_key.h"


namespace corvane {

namespace {

struct KeyPosition {
    std::uint16_t hid;
    std::uint16_t set1;  // 0x100 marks the E0 prefix
    std::uint16_t evdev; // Linux input event code
};

// The keys of a full-size PC keyboard. Keys that the catalogue cannot map are listed
// too, so that they are recognised (and then refused) rather than misread.
constexpr KeyPosition positions[] = {
    {0x29, 0x01, 1},   // Escape
    {0x1E, 0x02, 2},   {0x1F, 0x03, 3},   {0x20, 0x04, 4},   {0x21, 0x05, 5},
    {0x22, 0x06, 6},   {0x23, 0x07, 7},   {0x24, 0x08, 8},   {0x25, 0x09, 9},
    {0x26, 0x0A, 10},  {0x27, 0x0B, 11},  // digits 1..9, 0
    {0x2D, 0x0C, 12},  // minus
    {0x2E, 0x0D, 13},  // equals
    {0x2A, 0x0E, 14},  // backspace
    {0x2B, 0x0F, 15},  // tab
    {0x14, 0x10, 16},  {0x1A, 0x11, 17},  {0x08, 0x12, 18},  {0x15, 0x13, 19},
    {0x17, 0x14, 20},  {0x1C, 0x15, 21},  {0x18, 0x16, 22},  {0x0C, 0x17, 23},
    {0x12, 0x18, 24},  {0x13, 0x19, 25},  // Q W E R T Y U I O P
    {0x2F, 0x1A, 26},  // [
    {0x30, 0x1B, 27},  // ]
    {0x28, 0x1C, 28},  // enter
    {0xE0, 0x1D, 29},  // left control
    {0x04, 0x1E, 30},  {0x16, 0x1F, 31},  {0x07, 0x20, 32},  {0x09, 0x21, 33},
    {0x0A, 0x22, 34},  {0x0B, 0x23, 35},  {0x0D, 0x24, 36},  {0x0E, 0x25, 37},
    {0x0F, 0x26, 38},  // A S D F G H J K L
    {0x33, 0x27, 39},  // ;
    {0x34, 0x28, 40},  // '
    {0x35, 0x29, 41},  // grave
    {0xE1, 0x2A, 42},  // left shift
    {0x31, 0x2B, 43},  // backslash
    {0x1D, 0x2C, 44},  {0x1B, 0x2D, 45},  {0x06, 0x2E, 46},  {0x19, 0x2F, 47},
    {0x05, 0x30, 48},  {0x11, 0x31, 49},  {0x10, 0x32, 50},  // Z X C V B N M
    {0x36, 0x33, 51},  // ,
    {0x37, 0x34, 52},  // .
    {0x38, 0x35, 53},  // /
    {0xE5, 0x36, 54},  // right shift
    {0x55, 0x37, 55},  // keypad *
    {0xE2, 0x38, 56},  // left alt
    {0x2C, 0x39, 57},  // space
    {0x39, 0x3A, 58},  // caps lock
    {0x3A, 0x3B, 59},  {0x3B, 0x3C, 60},  {0x3C, 0x3D, 61},  {0x3D, 0x3E, 62},
    {0x3E, 0x3F, 63},  {0x3F, 0x40, 64},  {0x40, 0x41, 65},  {0x41, 0x42, 66},
    {0x42, 0x43, 67},  {0x43, 0x44, 68},  // F1..F10
    {0x53, 0x145, 69}, // num lock: Windows reports it with the E0 flag
    {0x47, 0x46, 70},  // scroll lock
    {0x5F, 0x47, 71},  {0x60, 0x48, 72},  {0x61, 0x49, 73},  // keypad 7 8 9
    {0x56, 0x4A, 74},  // keypad -
    {0x5C, 0x4B, 75},  {0x5D, 0x4C, 76},  {0x5E, 0x4D, 77},  // keypad 4 5 6
    {0x57, 0x4E, 78},  // keypad +
    {0x59, 0x4F, 79},  {0x5A, 0x50, 80},  {0x5B, 0x51, 81},  // keypad 1 2 3
    {0x62, 0x52, 82},  // keypad 0
    {0x63, 0x53, 83},  // keypad .
    {0x64, 0x56, 86},  // the extra key beside left shift on ISO keyboards
    {0x44, 0x57, 87},  // F11
    {0x45, 0x58, 88},  // F12
    {0x58, 0x11C, 96}, // keypad enter
    {0xE4, 0x11D, 97}, // right control
    {0x54, 0x135, 98}, // keypad /
    {0x46, 0x137, 99}, // print screen
    {0xE6, 0x138, 100}, // right alt
    {0x4A, 0x147, 102}, // home
    {0x52, 0x148, 103}, // up
    {0x4B, 0x149, 104}, // page up
    {0x50, 0x14B, 105}, // left
    {0x4F, 0x14D, 106}, // right
    {0x4D, 0x14F, 107}, // end
    {0x51, 0x150, 108}, // down
    {0x4E, 0x151, 109}, // page down
    {0x49, 0x152, 110}, // insert
    {0x4C, 0x153, 111}, // delete
    {0x48, 0x45, 119},  // pause: Windows reports the bare 0x45
    {0xE3, 0x15B, 125}, // left GUI
    {0xE7, 0x15C, 126}, // right GUI
    {0x65, 0x15D, 127}, // application (menu)
    {0x68, 0x64, 183},  {0x69, 0x65, 184},  {0x6A, 0x66, 185},  {0x6B, 0x67, 186},
    {0x6C, 0x68, 187},  {0x6D, 0x69, 188},  {0x6E, 0x6A, 189},  {0x6F, 0x6B, 190},
    {0x70, 0x6C, 191},  {0x71, 0x6D, 192},  {0x72, 0x6E, 193},  {0x73, 0x76, 194}, // F13..F24
};

template <typename Key, typename Pick>
const KeyPosition *find(Key value, Pick pick)
{
    for (const auto &p : positions)
        if (pick(p) == value)
            return &p;
    return nullptr;
}

} // namespace

std::optional<std::uint16_t> hidUsageFromSet1(std::uint32_t scanCode)
{
    if (const auto *p = find(scanCode, [](const KeyPosition &k) { return std::uint32_t{k.set1}; }))
        return p->hid;
    return std::nullopt;
}

std::optional<std::uint16_t> hidUsageFromXkbKeycode(std::uint32_t keycode)
{
    if (keycode < 8)
        return std::nullopt;
    if (const auto *p = find(keycode - 8, [](const KeyPosition &k) { return std::uint32_t{k.evdev}; }))
        return p->hid;
    return std::nullopt;
}

std::optional<std::uint32_t> set1FromHidUsage(std::uint16_t hidUsage)
{
    if (const auto *p = find(hidUsage, [](const KeyPosition &k) { return k.hid; }))
        return p->set1;
    return std::nullopt;
}

std::optional<std::uint32_t> xkbKeycodeFromHidUsage(std::uint16_t hidUsage)
{
    if (const auto *p = find(hidUsage, [](const KeyPosition &k) { return k.hid; }))
        return p->evdev + 8u;
    return std::nullopt;
}

} // namespace corvane
