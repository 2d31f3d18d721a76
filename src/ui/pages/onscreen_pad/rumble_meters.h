#pragma once

#include "corvane_state.h"

#include <QWidget>

namespace corvane {

class DeskLabel;

// What a game plays on the test controller's two motors: "Large" and "Small", each a
// bar and a percentage. Shown only while something rumbles.
class RumbleMeters : public QWidget {
    Q_OBJECT
public:
    explicit RumbleMeters(QWidget *parent = nullptr);

    void setRumble(const Rumble &rumble);
    const Rumble &rumble() const { return m_rumble; }
    QString largeText() const;
    QString smallText() const;

private:
    class Bar;
    Rumble m_rumble;
    Bar *m_bars[2] = {nullptr, nullptr};
    DeskLabel *m_values[2] = {nullptr, nullptr};
};

} // namespace corvane
