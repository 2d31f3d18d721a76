/*
 * A looping animation, started by the constructor, writes the angle and requests a repaint on each
 * step; paintEvent() draws the arc from that angle.
 */
#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace corvane {

// An 18 × 18 circular progress spinner.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(const QColor &color, QWidget *parent = nullptr);
    bool spinning() const { return m_turn.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_angle = 0;
    QVariantAnimation m_turn;
};

} // namespace corvane
