/*
 * Checks the list of 97 keys and its lookups by id and by physical key, then the rules by which a
 * pad state counts as pressing an input, and the names of inputs and modes. The key tests fix the
 * order of the list as well as its contents. The pad tests build a CorvaneState by hand and ask
 * isActive() about it. The tests share no state and can run in any order.
 */
#include "key_catalogue.h"
#include "pad_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace corvane;

namespace {

TEST(KeyCatalogue, has97EntriesWithDistinctIdsAndPhysicalKeys)
{
    const auto keys = supportedKeys();
    ASSERT_EQ(keys.size(), 97u);
    std::set<std::string_view> ids;
    std::set<std::uint16_t> usages;
    for (const KeyDef *key : keys) {
        ids.insert(key->id);
        usages.insert(key->physicalKey);
        // Compares pointers, not contents: a lookup has to return the list's own entry, so that
        // callers can compare keys by address.
        EXPECT_EQ(keysById(key->id), key) << key->id;            // same instance back
        EXPECT_EQ(keysByPhysical(key->physicalKey), key) << key->id;
    }
    // The sets drop duplicates, so two entries sharing an id or a physical key would leave 96
    // here.
    EXPECT_EQ(ids.size(), 97u);
    EXPECT_EQ(usages.size(), 97u);
}

TEST(KeyCatalogue, entriesAtTheirPlaces)
{
    // Samples across the list, including the generated rows and the irregular keys.
    const struct {
        // The place in supportedKeys(). An entry inserted in the middle shifts each later row and
        // fails this test.
        std::size_t index;
        const char *id;
        const char *label;
        std::uint16_t usage;
        std::uint16_t scan;
        // Tells apart keys that share a scan code: 83 is numDecimal when this is false and delete
        // when it is true.
        bool extended;
    } rows[] = {
        {0, "esc", "Esc", 0x29, 1, false},
        {1, "1", "1", 0x1E, 2, false},
        {10, "0", "0", 0x27, 11, false},
        {15, "q", "Q", 0x14, 16, false},
        {24, "p", "P", 0x13, 25, false},
        {29, "a", "A", 0x04, 30, false},
        {40, "backquote", "`", 0x35, 41, false},
        {42, "backslash", "\\", 0x31, 43, false},
        {49, "m", "M", 0x10, 50, false},
        {58, "f1", "F1", 0x3A, 59, false},
        {67, "f10", "F10", 0x43, 68, false},
        {68, "f11", "F11", 0x44, 87, false},
        {69, "f12", "F12", 0x45, 88, false},
        {73, "numSubtract", "Num -", 0x56, 74, false},
        {82, "numDecimal", "Num .", 0x63, 83, false},
        {83, "numEnter", "Num Enter", 0x58, 28, true},
        {88, "up", "\u2191", 0x52, 72, true},
        {90, "left", "\u2190", 0x50, 75, true},
        {91, "right", "\u2192", 0x4F, 77, true},
        {93, "down", "\u2193", 0x51, 80, true},
        {96, "delete", "Delete", 0x4C, 83, true},
    };
    const auto keys = supportedKeys();
    for (const auto &r : rows) {
        const KeyDef *key = keys[r.index];
        EXPECT_EQ(key->id, r.id) << r.index;
        EXPECT_EQ(key->label, r.label) << r.id;
        EXPECT_EQ(key->physicalKey, r.usage) << r.id;
        EXPECT_EQ(key->scanCode, r.scan) << r.id;
        EXPECT_EQ(key->extended, r.extended) << r.id;
    }
}

TEST(KeyCatalogue, lookupsMissOutsideTheCatalogue)
{
    EXPECT_NE(keysById("numEnter"), keysById("enter")); // same scan code, two entries
    // Ids are case-sensitive: "a" is in the list, "A" is not.
    EXPECT_EQ(keysById("A"), nullptr);
    EXPECT_EQ(keysById("printScreen"), nullptr);
    EXPECT_EQ(keysById(""), nullptr);
    for (std::uint16_t usage : {0x46, 0x53, 0xE3, 0xE7, 0x68, 0x00})
        EXPECT_EQ(keysByPhysical(usage), nullptr) << usage; // Print Screen, Num Lock, Windows keys, F13
}

TEST(PadInputs, activeByStrictThresholds)
{
    // Starts from a default state and applies one change, so each row below names just the fields
    // that matter to it.
    auto with = [](auto set) {
        CorvaneState s;
        set(s);
        return s;
    };
    // Being exactly at 0.5 is not enough, while 0.51 is. Up is negative ly, and a diagonal of 0.7
    // and -0.7 activates lsRight and lsUp together. A value out of range, such as -3.0, still
    // counts by its sign, and NAN activates nothing, since comparisons with it by size are false.
    const struct {
        PadInput input;
        CorvaneState state;
        bool active;
    } cases[] = {
        {PadInput::lt, with([](auto &s) { s.lt = 0.5; }), false},
        {PadInput::lt, with([](auto &s) { s.lt = 0.51; }), true},
        {PadInput::rt, with([](auto &s) { s.rt = 1.0; }), true},
        {PadInput::lsUp, with([](auto &s) { s.ly = -0.5; }), false},
        {PadInput::lsUp, with([](auto &s) { s.ly = -0.6; }), true},
        {PadInput::lsDown, with([](auto &s) { s.ly = -0.6; }), false},
        {PadInput::lsRight, with([](auto &s) { s.lx = 0.7; s.ly = -0.7; }), true},
        {PadInput::lsUp, with([](auto &s) { s.lx = 0.7; s.ly = -0.7; }), true},
        {PadInput::rsLeft, with([](auto &s) { s.rx = -3.0; }), true},
        {PadInput::rsDown, with([](auto &s) { s.ry = NAN; }), false},
        {PadInput::lt, with([](auto &s) { s.lt = NAN; }), false},
        {PadInput::home, with([](auto &s) { s.home = true; }), true},
        {PadInput::select, with([](auto &s) { s.start = true; }), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isActive(c.input, c.state), c.active) << padInputName(c.input);
}

TEST(PadInputs, namesRoundTrip)
{
    // An input whose name is not recognised gives an empty optional and fails here, and so does
    // one of two inputs sharing a name.
    for (PadInput input : allPadInputs)
        EXPECT_EQ(padInputFromName(padInputName(input)), input);
    EXPECT_EQ(padInputName(PadInput::lsRight), "lsRight");
    EXPECT_FALSE(padInputFromName("LsUp").has_value());
    EXPECT_EQ(outputModeFromName("both"), OutputMode::both);
    EXPECT_FALSE(outputModeFromName("Both").has_value());
}

} // namespace
