#include "keyboard_service.h"

#include "corvane_sim_paths.h"
#include "sim_trace.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::test::SimTrace;

namespace {

using Record = std::vector<std::uint8_t>;

// An unknown id is reported as a failure here, but the null pointer is still returned and the test
// runs on.
const KeyDef *key(std::string_view id)
{
    const KeyDef *found = keysById(id);
    EXPECT_NE(found, nullptr) << id;
    return found;
}

std::vector<const KeyDef *> keys(std::initializer_list<std::string_view> ids)
{
    std::vector<const KeyDef *> out;
    for (auto id : ids)
        out.push_back(key(id));
    return out;
}

// The 40 bytes the system must get: type 1, wScan at 10, dwFlags at 12, zeros elsewhere.
Record keyRecord(std::uint16_t scan, std::uint8_t flags)
{
    Record record(40, 0);
    record[0] = 1;
    record[10] = static_cast<std::uint8_t>(scan & 0xff);
    record[11] = static_cast<std::uint8_t>(scan >> 8);
    record[12] = flags;
    return record;
}

class KeyboardServiceTest : public testing::Test {
protected:
    // Declared before the service, so it is constructed first and destroyed last.
    SimTrace trace;
    KeyboardService keyboard{QString::fromUtf8(sim::inputLibraryPath)};
};

TEST_F(KeyboardServiceTest, SyncSendsOnlyTheDifferenceInOneCall)
{
    struct Case {
        const char *name;
        std::initializer_list<std::string_view> heldBefore; // pressed in this order
        std::initializer_list<std::string_view> wanted;
        std::vector<Record> expected; // empty: no call at all
        std::initializer_list<std::string_view> heldAfter;
    };
    // held() keeps press order, not the order of the latest request: after w, a, a request for a,
    // w changes nothing. Going from w, a to d gives three records in one call: 17 up, 30 up, 32
    // down.
    const Case cases[] = {
        {"same set", {"w", "a"}, {"a", "w"}, {}, {"w", "a"}},
        {"one more", {"w"}, {"w", "space"}, {keyRecord(57, 0x08)}, {"w", "space"}},
        {"releases first", {"w", "a"}, {"d"},
         {keyRecord(17, 0x0a), keyRecord(30, 0x0a), keyRecord(32, 0x08)}, {"d"}},
        {"extended down", {}, {"numEnter"}, {keyRecord(28, 0x09)}, {"numEnter"}},
        {"extended up", {"numEnter"}, {}, {keyRecord(28, 0x0b)}, {}},
        {"presses in wanted order", {}, {"d", "space", "a"},
         {keyRecord(32, 0x08), keyRecord(57, 0x08), keyRecord(30, 0x08)}, {"d", "space", "a"}},
    };
    ASSERT_TRUE(keyboard.initialize());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The service is shared by all cases, so each one first lets go of what the last left
        // held. Clearing the trace after the set-up leaves only the second sync to be checked.
        keyboard.releaseAll();
        keyboard.sync(keys(c.heldBefore));
        trace.clear();

        keyboard.sync(keys(c.wanted));
        const auto calls = trace.sendInputRecords();
        if (c.expected.empty()) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], c.expected);
            // The size argument is that of one record, 40 bytes, however many records the call
            // carries.
            EXPECT_EQ(trace.calls("SendInput")[0]["size"], 40);
        }
        EXPECT_EQ(keyboard.held(), keys(c.heldAfter));
    }
}

TEST_F(KeyboardServiceTest, ReleaseAllInPressOrder)
{
    ASSERT_TRUE(keyboard.initialize());
    // Two syncs build the press order a, numEnter, space; the release must follow it. The extended
    // key keeps its flag on the way up: 0x08 + 0x02 + 0x01 = 0x0b.
    keyboard.sync(keys({"a"}));
    keyboard.sync(keys({"a", "numEnter", "space"}));
    trace.clear();

    keyboard.releaseAll();
    const auto calls = trace.sendInputRecords();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<Record>{keyRecord(30, 0x0a), keyRecord(28, 0x0b), keyRecord(57, 0x0a)}));
    EXPECT_TRUE(keyboard.held().empty());
}

TEST_F(KeyboardServiceTest, DisposeReleasesHeldKeysThenStopsSending)
{
    ASSERT_TRUE(keyboard.initialize());
    keyboard.sync(keys({"w", "d"}));
    trace.clear();

    keyboard.dispose();
    ASSERT_EQ(trace.sendInputRecords().size(), 1u);
    EXPECT_EQ(trace.sendInputRecords()[0], (std::vector<Record>{keyRecord(17, 0x0a), keyRecord(32, 0x0a)}));
    // Once disposed, the service still records w as held but makes no call, so the count stays at
    // the one from dispose.
    keyboard.sync(keys({"w"}));
    EXPECT_EQ(trace.sendInputRecords().size(), 1u);
    EXPECT_EQ(keyboard.held(), keys({"w"}));

    // Started again: the held key is still released later.
    ASSERT_TRUE(keyboard.initialize());
    keyboard.releaseAll();
    EXPECT_EQ(trace.sendInputRecords().back(), std::vector<Record>{keyRecord(17, 0x0a)});
}

TEST(KeyboardServiceWithoutLibrary, KeepsBookkeepingAndInjectsNothing)
{
    SimTrace trace;
    KeyboardService keyboard(QStringLiteral("corvane_no_such_user32.dll")); // Windows has a real user32
    EXPECT_FALSE(keyboard.initialize());
    keyboard.sync(keys({"w", "a"}));
    keyboard.sync(keys({"a"}));
    EXPECT_EQ(keyboard.held(), keys({"a"}));
    keyboard.dispose();
    EXPECT_TRUE(keyboard.held().empty());
    EXPECT_TRUE(trace.lines().empty());
}

} // namespace
