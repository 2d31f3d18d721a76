#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace corvane {

// The status dot: an 8 px core in its colour in an 18 × 18 box; while pulsing a halo
// grows from 8 to 18 px and fades out, every 1600 ms.
class PulseDot : public QWidget {
    Q_OBJECT
public:
    PulseDot(const QColor &color, bool pulse, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    bool pulse() const { return m_pulse; }
    // Sets both fields and brings the animation in line with pulse.
    void set(const QColor &color, bool pulse);
    void setColor(const QColor &color) { set(color, m_pulse); }
    void setPulse(bool pulse) { set(m_color, pulse); }

    bool animating() const { return m_driver.state() == QAbstractAnimation::Running; }
    qreal value() const { return m_value; } // the driver's v, 0..1

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _sync();

    QColor m_color;
    bool m_pulse;
    qreal m_value = 0.0;
    QVariantAnimation m_driver;
};

} // namespace corvane
