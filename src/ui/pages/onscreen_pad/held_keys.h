#pragma once

#include "onscreen_pad_logic.h"

#include <QtGlobal>

#include <map>
#include <set>

class QKeyEvent;

namespace corvane {

// Which key of the keyboard an event comes from, the same for its press, its repeats and
// its release whatever modifiers changed in between: the native scan code, else the
// native virtual key, else (synthetic events) the layout key.
quint64 physicalIdentityOf(const QKeyEvent &event);

// The layout key a press stands for. Shift does not change it: the main-row digit keys
// count as their digit on every level (Shift+1 is still the 1 key, not "!").
LogicalKey layoutKeyOf(const QKeyEvent &event);

// The keys held on the test pad. Each press is remembered under its physical key, so its
// release always lets go of what it pressed.
class HeldKeys {
public:
    // Each returns whether the set of held layout keys changed.
    bool press(quint64 physical, LogicalKey key);
    bool release(quint64 physical);
    bool clear();

    const std::set<LogicalKey> &keys() const { return m_keys; }

private:
    void _collect();

    std::map<quint64, LogicalKey> m_byPhysical;
    std::set<LogicalKey> m_keys;
};

} // namespace corvane
