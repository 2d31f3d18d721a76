/*
 * Works out how strongly each motor should run from the effects games have uploaded and started.
 * upload(), play() and erase() change the slots, and _startRound() gives a started slot the times
 * at which its current round begins and ends. motors() first moves the slots on to the given time
 * and then combines their strengths, while nextChange() tells the caller when asking again is
 * worthwhile. No clock is read here, so the calls should be given times that do not run backwards.
 */
#include "uinput_ff.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace corvane::uinput {

namespace {

using std::chrono::milliseconds;

constexpr double fullRumble = 0xffff;
constexpr double fullPeriodic = 0x7fff; // periodic magnitudes and envelope levels are signed 16-bit

bool playable(const ff_effect &effect)
{
    if (effect.type == FF_RUMBLE)
        return true;
    if (effect.type != FF_PERIODIC)
        return false;
    const auto waveform = effect.u.periodic.waveform;
    return waveform == FF_SINE || waveform == FF_SQUARE || waveform == FF_TRIANGLE;
}

bool hasLength(const ff_effect &effect) { return effect.replay.length != 0; }

// The periodic effect's magnitude at this moment of its round, its envelope applied:
// a straight line from the attack level up to the magnitude at the start, and from the
// magnitude down to the fade level at the end.
double envelopeMagnitude(const ff_effect &effect, Clock::time_point playAt, Clock::time_point stopAt,
                         Clock::time_point now)
{
    // Converted before abs() so that -32768 is no special case; it becomes 32768, and the slight
    // excess over full strength is cut off in _strengthOf.
    const double magnitude = std::abs(static_cast<double>(effect.u.periodic.magnitude));
    const ff_envelope &envelope = effect.u.periodic.envelope;
    double level = 0.0;
    double share = 0.0; // how far from the envelope's level towards the magnitude, 0 to 1
    // With an attack of 100 ms from level 0 to magnitude 20000, 25 ms into the round the share is
    // 0.25 and the result 5000. Where attack and fade overlap, the attack wins.
    if (envelope.attack_length && now < playAt + milliseconds(envelope.attack_length)) {
        level = std::min<double>(envelope.attack_level, fullPeriodic);
        share = std::chrono::duration<double, std::milli>(now - playAt).count() / envelope.attack_length;
    } else if (envelope.fade_length && hasLength(effect) && now > stopAt - milliseconds(envelope.fade_length) &&
               now < stopAt) {
        level = std::min<double>(envelope.fade_level, fullPeriodic);
        // Counts the time left, so the share falls to 0 at the end: 50 ms before the end of a 200
        // ms fade from 20000 to 4000 it is 0.25, which gives 8000.
        share = std::chrono::duration<double, std::milli>(stopAt - now).count() / envelope.fade_length;
    } else {
        return magnitude;
    }
    return level + (magnitude - level) * std::clamp(share, 0.0, 1.0);
}

} // namespace

const std::vector<std::uint16_t> &EffectTable::capabilities()
{
    static const std::vector<std::uint16_t> codes = {FF_RUMBLE, FF_PERIODIC, FF_SQUARE, FF_TRIANGLE, FF_SINE, FF_GAIN};
    return codes;
}

void EffectTable::_startRound(Slot &slot, Clock::time_point from)
{
    // From time 1000 with a delay of 50 ms and a length of 200 ms, the round plays from 1050 to
    // 1250.
    slot.playAt = from + milliseconds(slot.effect.replay.delay);
    slot.stopAt = slot.playAt + milliseconds(slot.effect.replay.length);
}

int EffectTable::upload(const ff_effect &effect, Clock::time_point now)
{
    if (effect.id < 0 || effect.id >= slotCount || !playable(effect))
        return -EINVAL;
    Slot &slot = m_slots[static_cast<std::size_t>(effect.id)];
    slot.used = true;
    slot.effect = effect;
    // The remaining count is kept, so a replaced effect restarts its current round but gains no
    // extra ones.
    if (slot.started)
        _startRound(slot, now);
    return 0;
}

int EffectTable::erase(int id)
{
    if (id < 0 || id >= slotCount)
        return -EINVAL;
    m_slots[static_cast<std::size_t>(id)] = Slot{};
    return 0;
}

void EffectTable::play(int id, int count, Clock::time_point now)
{
    if (id < 0 || id >= slotCount)
        return;
    Slot &slot = m_slots[static_cast<std::size_t>(id)];
    if (!slot.used)
        return;
    if (count <= 0) {
        slot.started = false;
        return;
    }
    // Playing an effect that already runs replaces its count and begins again with the delay.
    slot.started = true;
    slot.count = count;
    _startRound(slot, now);
}

void EffectTable::setGain(int gain)
{
    m_gain = std::clamp(gain, 0, 0xffff);
}

bool EffectTable::playing(int id) const
{
    return id >= 0 && id < slotCount && m_slots[static_cast<std::size_t>(id)].started;
}

void EffectTable::_advance(Clock::time_point now)
{
    for (Slot &slot : m_slots) {
        // Catches up on every round that ended since the last call. The next round starts from the
        // old end, not from now, so late calls cause no drift: with count 3, length 100 ms and no
        // delay, a first look at 250 ms finds the third round, due to end at 300. Effects without
        // a length never enter the loop.
        while (slot.started && hasLength(slot.effect) && now >= slot.stopAt) {
            if (--slot.count > 0)
                _startRound(slot, slot.stopAt);
            else
                slot.started = false;
        }
    }
}

Motors EffectTable::_strengthOf(const Slot &slot, Clock::time_point now)
{
    if (!slot.started || now < slot.playAt)
        return {};
    if (slot.effect.type == FF_RUMBLE)
        return {slot.effect.u.rumble.strong_magnitude / fullRumble, slot.effect.u.rumble.weak_magnitude / fullRumble};
    const double both = std::min(1.0, envelopeMagnitude(slot.effect, slot.playAt, slot.stopAt, now) / fullPeriodic);
    return {both, both};
}

Motors EffectTable::motors(Clock::time_point now)
{
    _advance(now);
    Motors strongest;
    for (const Slot &slot : m_slots) {
        const Motors m = _strengthOf(slot, now);
        strongest.large = std::max(strongest.large, m.large);
        strongest.small = std::max(strongest.small, m.small);
    }
    const double gain = m_gain / fullRumble;
    return {strongest.large * gain, strongest.small * gain};
}

// Changes nothing itself, so it is meant to follow motors() for the same time; a round already
// over but not yet advanced yields a time in the past.
std::optional<Clock::time_point> EffectTable::nextChange(Clock::time_point now) const
{
    std::optional<Clock::time_point> next;
    const auto consider = [&](Clock::time_point at) {
        if (!next || at < *next)
            next = at;
    };
    for (const Slot &slot : m_slots) {
        if (!slot.started)
            continue;
        if (now < slot.playAt) {
            consider(slot.playAt);
            continue;
        }
        const bool timed = hasLength(slot.effect);
        if (timed)
            consider(slot.stopAt);
        // A rumble effect keeps one strength for its whole round, so only its start and end
        // matter.
        if (slot.effect.type != FF_PERIODIC)
            continue;
        const ff_envelope &envelope = slot.effect.u.periodic.envelope;
        const auto attackEnd = slot.playAt + milliseconds(envelope.attack_length);
        const auto fadeStart = slot.stopAt - milliseconds(envelope.fade_length);
        // Tests the attack before the fade, as envelopeMagnitude does. The step is cut at the
        // ramp's end: 40 ms into a 50 ms attack the next look is at 50, not 60.
        if (envelope.attack_length && now < attackEnd)
            consider(std::min(attackEnd, now + envelopeStep));
        else if (envelope.fade_length && timed && now < fadeStart)
            consider(fadeStart);
        else if (envelope.fade_length && timed && now < slot.stopAt)
            consider(std::min(slot.stopAt, now + envelopeStep));
    }
    return next;
}

} // namespace corvane::uinput
