#include "mouse_service.h"

#include "corvane_sim_paths.h"
#include "sim_trace.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corvane;
using corvane::test::SimTrace;

namespace {

using Record = std::vector<std::uint8_t>;

// The cast to unsigned comes before the shift, so a negative value is stored as two's complement:
// -3 becomes fd ff ff ff.
void putLe32(Record &record, std::size_t offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        record[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

// type 0, dx at 8, dy at 12, mouseData at 16, dwFlags at 20, zeros elsewhere.
Record mouseRecord(std::uint32_t flags, std::int32_t dx = 0, std::int32_t dy = 0, std::int32_t data = 0)
{
    Record record(40, 0);
    putLe32(record, 8, dx);
    putLe32(record, 12, dy);
    putLe32(record, 16, data);
    putLe32(record, 20, static_cast<std::int32_t>(flags));
    return record;
}

MouseDelta delta(double dx, double dy, std::optional<bool> ld = {}, std::optional<bool> rd = {},
                 std::optional<double> sc = {})
{
    return MouseDelta{dx, dy, ld, rd, sc};
}

const Record leftDown = mouseRecord(0x0002);
const Record leftUp = mouseRecord(0x0004);
const Record rightDown = mouseRecord(0x0008);
const Record rightUp = mouseRecord(0x0010);

class MouseServiceTest : public testing::Test {
protected:
    // Every SendInput call must carry exactly one record; returns them in order.
    std::vector<Record> injected() const
    {
        // The check on the call size does not stop the test, because a function that returns a
        // value cannot use ASSERT; the records are gathered all the same.
        std::vector<Record> records;
        for (const auto &call : trace.sendInputRecords()) {
            EXPECT_EQ(call.size(), 1u);
            records.insert(records.end(), call.begin(), call.end());
        }
        return records;
    }

    SimTrace trace;
    MouseService mouse{QString::fromUtf8(sim::inputLibraryPath)};
};

TEST_F(MouseServiceTest, MessagesBecomeOneCallPerEvent)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        std::vector<MouseDelta> messages;
        std::vector<Record> expected;
    };
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A message of 0.3, 0.2 still
    // sends a record, with zero motion, and no remainder is kept for the next one; only an exact
    // 0, 0 sends none. The wheel is scaled by 120, so 0.5 gives 60. If either axis is infinite,
    // the whole motion is dropped, including the finite 1 on the other axis.
    const Case cases[] = {
        {"rounded per message", {delta(2.5, -0.4)}, {mouseRecord(0x2001, 3, 0)}},
        {"negative half away from zero", {delta(-0.5, -2.5)}, {mouseRecord(0x2001, -1, -3)}},
        {"small motion is lost", std::vector<MouseDelta>(10, delta(0.3, 0.2)),
         std::vector<Record>(10, mouseRecord(0x2001, 0, 0))},
        {"no motion", {delta(0, 0)}, {}},
        {"button edges only", {delta(0, 0, true), delta(0, 0, true), delta(0, 0, true), delta(0, 0, false)},
         {leftDown, leftUp}},
        {"absent leaves the button", {delta(0, 0, true), delta(0, 0), delta(0, 0, {}, true)}, {leftDown, rightDown}},
        {"release without press", {delta(0, 0, false, false)}, {}},
        {"wheel", {delta(0, 0, {}, {}, 1.0), delta(0, 0, {}, {}, -2.0), delta(0, 0, {}, {}, 0.5),
                   delta(0, 0, {}, {}, 0.0)},
         {mouseRecord(0x0800, 0, 0, 120), mouseRecord(0x0800, 0, 0, -240), mouseRecord(0x0800, 0, 0, 60)}},
        {"motion, buttons, wheel in order", {delta(1, 1, true, true, -1.0)},
         {mouseRecord(0x2001, 1, 1), leftDown, rightDown, mouseRecord(0x0800, 0, 0, -120)}},
        {"huge motion is clamped", {delta(1e12, -1e12)},
         {mouseRecord(0x2001, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min())}},
        {"not finite moves nothing", {delta(inf, 1), delta(0, 0, {}, {}, -inf)}, {}},
    };
    ASSERT_TRUE(mouse.initialize());
    ASSERT_TRUE(mouse.ready());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Buttons held by the previous case would hide a press in this one, since only edges are
        // sent. Any release this causes is cleared from the trace before the case begins.
        mouse.handle(delta(0, 0, false, false)); // both buttons up
        trace.clear();
        for (const auto &message : c.messages)
            mouse.handle(message);
        EXPECT_EQ(injected(), c.expected);
    }
}

TEST_F(MouseServiceTest, NothingBeforeInitialize)
{
    // Button requests are not remembered before initialize, so no press is owed later. This
    // differs from KeyboardService, which records held keys even when it cannot send.
    mouse.handle(delta(5, 5, true, true, 1.0));
    EXPECT_TRUE(trace.lines().empty());
    EXPECT_FALSE(mouse.leftHeld());
    EXPECT_FALSE(mouse.rightHeld());
}

TEST_F(MouseServiceTest, DisposeReleasesHeldButtons)
{
    ASSERT_TRUE(mouse.initialize());
    mouse.handle(delta(0, 0, true, true));
    trace.clear();

    mouse.dispose();
    EXPECT_EQ(injected(), (std::vector<Record>{leftUp, rightUp}));
    EXPECT_FALSE(mouse.ready());
    EXPECT_FALSE(mouse.leftHeld());
    EXPECT_FALSE(mouse.rightHeld());

    // A press after dispose is neither sent nor remembered, so the second dispose has nothing to
    // release and the count stays at the two releases above.
    mouse.handle(delta(3, 3, true));
    mouse.dispose();
    EXPECT_EQ(injected().size(), 2u);
    EXPECT_FALSE(mouse.leftHeld());

    ASSERT_TRUE(mouse.initialize()); // started again
    // The button counts as up after the restart, so this press is an edge and gets sent.
    mouse.handle(delta(0, 0, true));
    EXPECT_EQ(injected().back(), leftDown);
}

TEST(MouseServiceWithoutLibrary, StaysHarmless)
{
    SimTrace trace;
    MouseService mouse(QStringLiteral("corvane_no_such_user32.dll")); // Windows has a real user32
    EXPECT_FALSE(mouse.initialize());
    EXPECT_FALSE(mouse.ready());
    mouse.handle(delta(1, 1, true, {}, 1.0));
    mouse.dispose();
    EXPECT_FALSE(mouse.leftHeld());
    EXPECT_TRUE(trace.lines().empty());
}

} // namespace
