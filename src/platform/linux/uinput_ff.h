#pragma once
// Force feedback of one virtual pad, as games ask for it through the pad's event node:
// the uploaded effects (16 slots), which of them play and how often, the gain, and each
// effect's own timing (delay, length, repeats), which the kernel leaves to us for a
// uinput device. Plain C++, no Qt; the time is passed in, so nothing here waits.
#include <linux/input.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::uinput {

using Clock = std::chrono::steady_clock;

// Each motor's strength, 0 to 1: large is the low-frequency (strong) motor, small the
// high-frequency (weak) one.
struct Motors {
    double large = 0.0;
    double small = 0.0;
    bool operator==(const Motors &) const = default;
};

class EffectTable {
public:
    static constexpr int slotCount = 16;
    // While an envelope ramps the strength, it is looked at this often.
    static constexpr std::chrono::milliseconds envelopeStep{20};

    // What the pad advertises, like the kernel's own memoryless pads: rumble, periodic
    // effects (played as rumble on both motors) in three wave forms, and a gain.
    static const std::vector<std::uint16_t> &capabilities();

    // 0, or -errno: -EINVAL for an id outside the slots or an effect we do not play.
    // Uploading over a playing effect changes it in place: it goes on playing with the
    // new values, its timing started again (as the kernel's memoryless pads do).
    int upload(const ff_effect &effect, Clock::time_point now);
    // 0, or -EINVAL for an id outside the slots. A playing effect stops.
    int erase(int id);
    // count 0 stops; n > 0 plays the effect n times (each after its delay, for its length;
    // a length of 0 plays until stopped). Ids that hold no effect are ignored.
    void play(int id, int count, Clock::time_point now);
    void setGain(int gain); // 0 to 0xffff; values beyond are clamped

    // The strength now: for each motor the strongest of the effects playing, scaled by
    // the gain. Effects whose time is over end here.
    Motors motors(Clock::time_point now);
    // When the strength may next change without a request (an effect starting after its
    // delay, ending, a step of an envelope); none when nothing will.
    std::optional<Clock::time_point> nextChange(Clock::time_point now) const;

    bool playing(int id) const;

private:
    struct Slot {
        bool used = false;
        bool started = false;
        ff_effect effect{};
        int count = 0;
        Clock::time_point playAt;
        Clock::time_point stopAt; // meaningful when the effect has a length
    };
    static void _startRound(Slot &slot, Clock::time_point from);
    void _advance(Clock::time_point now);
    static Motors _strengthOf(const Slot &slot, Clock::time_point now);

    std::array<Slot, slotCount> m_slots{};
    int m_gain = 0xffff;
};

} // namespace corvane::uinput
