/*
 * A looping driver writes 0 to 1 into m_value, from which paintEvent derives the halo's size and
 * opacity around a constant core. The driver is started and stopped in _sync alone, reached from
 * set and showEvent, so a new dot does not move before one of them runs.
 */
#include "pulse_dot.h"

#include "metrics.h"
#include "palette.h"

#include <QPainter>

namespace corvane {

PulseDot::PulseDot(const QColor &color, bool pulse, QWidget *parent)
    : QWidget(parent), m_color(color), m_pulse(pulse)
{
    setFixedSize(metrics::dotBox, metrics::dotBox);
    m_driver.setStartValue(0.0);
    m_driver.setEndValue(1.0);
    m_driver.setDuration(metrics::dotPeriodMs);
    m_driver.setLoopCount(-1);
    connect(&m_driver, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_value = v.toReal();
        update();
    });
}

QSize PulseDot::sizeHint() const { return {metrics::dotBox, metrics::dotBox}; }

void PulseDot::set(const QColor &color, bool pulse)
{
    const bool changed = color != m_color || pulse != m_pulse;
    m_color = color;
    m_pulse = pulse;
    _sync();
    if (changed)
        update();
}

void PulseDot::showEvent(QShowEvent *event)
{
    _sync();
    QWidget::showEvent(event);
}

void PulseDot::_sync()
{
    if (m_pulse && !animating()) {
        // Resume from the current value: the first cycle covers what is left of it.
        const int at = qRound(m_value * metrics::dotPeriodMs);
        // start() rewinds the driver to 0, so the position is worked out before it and applied
        // after it. At a 1600 ms period, a value of 0.25 means 400 ms.
        m_driver.start();
        m_driver.setCurrentTime(at);
    } else if (!m_pulse && animating()) {
        m_driver.stop();
        // The next pulse then begins with the halo at the size of the core.
        m_value = 0.0;
    }
}

void PulseDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c = QRectF(rect()).center();
    if (m_pulse) {
        // Halfway through, a halo growing from 8 to 18 px is 13 px wide and at half its starting
        // opacity.
        const qreal d = metrics::dotCore + metrics::dotHaloGrowth * m_value;
        p.setBrush(palette::withAlpha(m_color, (1.0 - m_value) * metrics::dotHaloOpacity));
        p.drawEllipse(c, d / 2, d / 2);
    }
    p.setBrush(m_color);
    p.drawEllipse(c, metrics::dotCore / 2, metrics::dotCore / 2);
}

} // namespace corvane
