#include "touchpad_screen.h"

namespace corvane {

void TouchPadScreen::pointerDown(int id, QPointF position)
{
    m_positions[id] = position;
    if (!m_primaryPointer)
        m_primaryPointer = id;
}

std::optional<MouseDelta> TouchPadScreen::pointerMove(int id, QPointF position)
{
    const auto found = m_positions.find(id);
    if (found == m_positions.end())
        return std::nullopt;
    const QPointF motion = position - found->second;
    found->second = position;

    if (m_positions.size() > 1 && id != m_primaryPointer) {
        MouseDelta wheel;
        wheel.sc = 0.0 - motion.y() / unitsPerNotch; // 0.0 - …: no "-0.0" on the wire
        return wheel;
    }
    if (m_positions.size() == 1 && id == m_primaryPointer) {
        MouseDelta move;
        move.dx = motion.x() * m_sensitivity;
        move.dy = motion.y() * m_sensitivity;
        return move;
    }
    return std::nullopt; // the pointer finger while a second finger is down
}

void TouchPadScreen::pointerUp(int id)
{
    m_positions.erase(id);
    if (m_primaryPointer != id)
        return;
    m_primaryPointer.reset();
    if (!m_positions.empty())
        m_primaryPointer = m_positions.begin()->first;
}

} // namespace corvane
