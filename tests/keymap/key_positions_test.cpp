// The key position table: each key once, in every numbering, and the catalogue built on it.
#include "key_positions.h"

#include "key_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace corvane {
namespace {

struct Position {
    const char *name;
    std::uint32_t set1;  // as Windows reports it: E0 prefix in bit 8
    std::uint32_t xkb;   // evdev + 8
    std::uint16_t hid;
};

// Includes the keys where the two conventions differ most: extended twins of plain
// keys, and Windows' own quirks for Num Lock and Pause.
constexpr Position positions[] = {
    {"Escape", 0x01, 9, 0x29},
    {"Q", 0x10, 24, 0x14},
    {"Enter", 0x1C, 36, 0x28},
    {"Keypad Enter", 0x11C, 104, 0x58},
    {"Left Control", 0x1D, 37, 0xE0},
    {"Right Control", 0x11D, 105, 0xE4},
    {"Keypad 8", 0x48, 80, 0x60},
    {"Up", 0x148, 111, 0x52},
    {"Keypad /", 0x135, 106, 0x54},
    {"Slash", 0x35, 61, 0x38},
    {"F11", 0x57, 95, 0x44},
    {"F12", 0x58, 96, 0x45},
    {"Num Lock", 0x145, 77, 0x53},
    {"Pause", 0x45, 127, 0x48},
    {"Print Screen", 0x137, 107, 0x46},
    {"Left GUI", 0x15B, 133, 0xE3},
    {"F13", 0x64, 191, 0x68},
};

TEST(KeyPositions, BothConventionsFindTheSamePosition)
{
    for (const auto &p : positions) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(hidUsageFromSet1(p.set1), p.hid);
        EXPECT_EQ(hidUsageFromXkbKeycode(p.xkb), p.hid);
        EXPECT_EQ(set1FromHidUsage(p.hid), p.set1);
        EXPECT_EQ(xkbKeycodeFromHidUsage(p.hid), p.xkb);
    }
}

TEST(KeyPositions, UnknownCodesGiveNone)
{
    for (std::uint32_t code : {0x00u, 0x1FFu, 0x7Fu, 0x100u})
        EXPECT_EQ(hidUsageFromSet1(code), std::nullopt) << code;
    for (std::uint32_t code : {0u, 7u, 8u, 300u})
        EXPECT_EQ(hidUsageFromXkbKeycode(code), std::nullopt) << code;
}

// Looking a key up by any one of its codes must find that one key: no code twice in a column.
TEST(KeyPositions, EachCodeNamesOneKey)
{
    std::set<std::uint32_t> hid, set1, evdev;
    std::set<std::string_view> ids;
    for (const KeyPosition &p : keyPositions()) {
        SCOPED_TRACE(std::string(p.label));
        EXPECT_TRUE(hid.insert(p.hid).second);
        EXPECT_TRUE(set1.insert(p.set1).second);
        EXPECT_TRUE(evdev.insert(p.evdev).second);
        EXPECT_FALSE(p.label.empty());
        if (!p.id.empty())
            EXPECT_TRUE(ids.insert(p.id).second);
    }
    EXPECT_EQ(ids.size(), supportedKeys().size());
}

// A key pressed on either platform must come back as the catalogue entry that injection
// would press.
TEST(KeyPositions, EveryCatalogueKeyRoundTrips)
{
    for (const KeyDef *key : supportedKeys()) {
        SCOPED_TRACE(std::string(key->id));
        const std::uint32_t native = key->scanCode | (key->extended ? 0x100u : 0u);
        const auto fromWindows = hidUsageFromSet1(native);
        ASSERT_TRUE(fromWindows.has_value());
        EXPECT_EQ(keysByPhysical(*fromWindows), key);

        const auto xkb = xkbKeycodeFromHidUsage(key->physicalKey);
        ASSERT_TRUE(xkb.has_value());
        EXPECT_EQ(keysByPhysical(*hidUsageFromXkbKeycode(*xkb)), key);
    }
}

TEST(KeyPositions, KeysOutsideTheCatalogueAreKnownButNotMappable)
{
    for (std::uint32_t set1 : {0x145u, 0x137u, 0x15Bu, 0x64u, 0x46u, 0x56u}) {
        const auto hid = hidUsageFromSet1(set1);
        ASSERT_TRUE(hid.has_value()) << set1;
        EXPECT_EQ(keysByPhysical(*hid), nullptr) << set1;
    }
}

} // namespace
} // namespace corvane
