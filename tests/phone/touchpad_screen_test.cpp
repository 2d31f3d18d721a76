/*
 * Plays scripted finger sequences on a TouchPadScreen and compares what comes out of the moves. A
 * case gets a pad of its own, so what the pad remembers about fingers carries over from step to
 * step but not from case to case. Putting a finger down or lifting it is not checked directly; the
 * effect shows in the moves that follow.
 */
#include "touchpad_screen.h"
#include "phone_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace corvane {

namespace {

// One finger event. The position is not used when a finger lifts, so those rows leave it empty.
struct Step {
    enum Kind { down, move, up } kind;
    int id;
    QPointF position;
    std::optional<MouseDelta> expected = std::nullopt; // for moves: what is sent
};

MouseDelta motion(double dx, double dy)
{
    MouseDelta delta;
    delta.dx = dx;
    delta.dy = dy;
    return delta;
}

// Sets sc alone: motion stays zero and the buttons stay absent, so a scroll that also moved the
// pointer would fail the comparison.
MouseDelta wheel(double sc)
{
    MouseDelta delta;
    delta.sc = sc;
    return delta;
}

struct Case {
    std::string name;
    double sensitivity;
    std::vector<Step> steps;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class TouchPadMotion : public ::testing::TestWithParam<Case> {};

TEST_P(TouchPadMotion, SendsWhatTheFingersAskFor)
{
    const Case &c = GetParam();
    TouchPadScreen pad(c.sensitivity);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step &step = c.steps[i];
        switch (step.kind) {
        case Step::down:
            pad.pointerDown(step.id, step.position);
            break;
        case Step::up:
            pad.pointerUp(step.id);
            break;
        case Step::move:
            // The comparison tells no message from a message of zero motion: a known finger that
            // stays put yields motion(0, 0), an unknown one yields nothing.
            EXPECT_EQ(pad.pointerMove(step.id, step.position), step.expected) << "step " << i;
            break;
        }
    }
}

using S = Step;
const std::optional<MouseDelta> nothing;

INSTANTIATE_TEST_SUITE_P(
    Cases, TouchPadMotion,
    ::testing::Values(
        Case{"OneFingerMovesByDefaultSensitivity", defaultTouchpadSensitivity,
             {{S::down, 1, {100, 100}},
              {S::move, 1, {110, 96}, motion(15, -6)},
              {S::move, 1, {110, 96}, motion(0, 0)},
              {S::move, 1, {109.5, 97}, motion(-0.75, 1.5)}}},
        Case{"SensitivityScalesMotion", 2.0,
             {{S::down, 7, {0, 0}}, {S::move, 7, {3, 4}, motion(6, 8)}}},
        Case{"FingerNeverDownIsIgnored", 1.5,
             {{S::move, 1, {5, 5}, nothing},
              {S::down, 1, {0, 0}},
              {S::move, 2, {5, 5}, nothing},
              {S::move, 1, {1, 0}, motion(1.5, 0)}}},
        Case{"SecondFingerUpwardsScrollsAway", 1.5,
             {{S::down, 1, {50, 50}},
              {S::down, 2, {80, 200}},
              {S::move, 2, {80, 160}, wheel(1.0)},
              {S::move, 2, {90, 170}, wheel(-0.25)},
              {S::move, 2, {95, 170}, wheel(0.0)}}},
        Case{"PointerFingerWhileSecondIsDownSendsNothing", 1.5,
             {{S::down, 1, {50, 50}},
              {S::down, 2, {80, 200}},
              {S::move, 1, {70, 90}, nothing},
              // its position still follows, so lifting the second finger makes no jump
              {S::up, 2, {}},
              {S::move, 1, {72, 90}, motion(3, 0)}}},
        Case{"LiftedFingerNoLongerCounts", 1.5,
             {{S::down, 1, {0, 0}}, {S::up, 1, {}}, {S::move, 1, {10, 10}, nothing}}},
        Case{"RemainingFingerTakesOverWhenPointerFingerLifts", 1.0,
             {{S::down, 1, {0, 0}},
              {S::down, 2, {10, 10}},
              {S::up, 1, {}},
              {S::move, 2, {12, 10}, motion(2, 0)},
              // a new second finger scrolls, it does not steal the pointer
              {S::down, 3, {0, 0}},
              {S::move, 3, {0, -20}, wheel(0.5)},
              {S::move, 2, {20, 20}, nothing}}}),
    [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });

} // namespace
} // namespace corvane
