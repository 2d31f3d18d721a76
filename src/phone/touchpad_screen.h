#pragma once

#include "corvane_state.h"
#include "phone_limits.h"

#include <QPointF>

#include <map>
#include <optional>

namespace corvane {

// The finger handling of the phone's touchpad: one finger moves the pointer, a second
// finger turns the wheel. No drawing here; a screen feeds it its pointer events and
// sends what comes out.
class TouchPadScreen {
public:
    explicit TouchPadScreen(double sensitivity = defaultTouchpadSensitivity)
        : m_sensitivity(sensitivity)
    {
    }

    double sensitivity() const { return m_sensitivity; }
    void setSensitivity(double sensitivity) { m_sensitivity = sensitivity; }

    // The first finger down (when none is) moves the pointer.
    void pointerDown(int id, QPointF position);
    // The mouse message to send for this move, if any.
    std::optional<MouseDelta> pointerMove(int id, QPointF position);
    // When the pointer finger lifts, a finger still down (the lowest id) takes over.
    void pointerUp(int id);

    const std::map<int, QPointF> &positions() const { return m_positions; }
    std::optional<int> primaryPointer() const { return m_primaryPointer; }

private:
    // Finger travel upwards of this many units turns the wheel one notch away from the user.
    static constexpr double unitsPerNotch = 40.0;

    double m_sensitivity;
    std::map<int, QPointF> m_positions;
    std::optional<int> m_primaryPointer;
};

} // namespace corvane
