/*
 * Gives each key event an identity and a layout key, and tracks which layout keys are down. A
 * press files its layout key under the identity, and a release goes by the identity alone. The set
 * handed out is derived from that map.
 */
#include "held_keys.h"

#include "physical_key.h"

#include <QKeyEvent>

namespace corvane {

namespace {
// HID usages of the main-row digit keys: 1 … 9, then 0.
constexpr std::uint16_t usageDigit1 = 0x1E;
constexpr std::uint16_t usageDigit0 = 0x27;
// The tags sit above bit 32, so an identity from one source can't equal one from another.
constexpr quint64 fromVirtualKey = quint64(1) << 40;
constexpr quint64 fromLayoutKey = quint64(2) << 40;
} // namespace

quint64 physicalIdentityOf(const QKeyEvent &event)
{
    if (event.nativeScanCode() != 0)
        return event.nativeScanCode();
    if (event.nativeVirtualKey() != 0)
        return fromVirtualKey | event.nativeVirtualKey();
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    return fromLayoutKey | (quint64(keypad) << 32) | quint32(event.key());
}

LogicalKey layoutKeyOf(const QKeyEvent &event)
{
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (!keypad) {
        // The digits run on from 1: usage 0x20 gives Key_1 + 2, which is Key_3. Zero comes last
        // here but before Key_1 in Qt, hence its own case.
        if (const auto usage = physicalKeyOf(event); usage && *usage >= usageDigit1 && *usage <= usageDigit0)
            return {*usage == usageDigit0 ? int(Qt::Key_0) : int(Qt::Key_1) + (*usage - usageDigit1), false};
    }
    return {event.key(), keypad};
}

bool HeldKeys::press(quint64 physical, LogicalKey key)
{
    if (m_byPhysical.contains(physical))
        return false; // a repeat: the key keeps what its first press chose
    m_byPhysical.emplace(physical, key);
    const auto before = m_keys.size();
    m_keys.insert(key);
    return m_keys.size() != before;
}

bool HeldKeys::release(quint64 physical)
{
    if (m_byPhysical.erase(physical) == 0)
        return false;
    const auto before = m_keys;
    // Rebuilt, not erased: another physical key may still hold the same layout key.
    _collect();
    return m_keys != before;
}

bool HeldKeys::clear()
{
    m_byPhysical.clear();
    if (m_keys.empty())
        return false;
    m_keys.clear();
    return true;
}

void HeldKeys::_collect()
{
    m_keys.clear();
    for (const auto &[physical, key] : m_byPhysical)
        m_keys.insert(key);
}

} // namespace corvane
