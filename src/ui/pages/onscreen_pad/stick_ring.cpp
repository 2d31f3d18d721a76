/*
 * Draws a stick's position as a dot in a ring. setView records the target at once and starts an
 * animation, whose ticks move the drawn position and repaint; the active flag switches colours
 * without a fade.
 */
#include "stick_ring.h"

#include "metrics.h"
#include "palette.h"

#include <QPainter>

namespace corvane {

StickRing::StickRing(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_anim.setDuration(metrics::testDotAnimationMs);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toPointF();
        update();
    });
}

QSize StickRing::sizeHint() const { return {metrics::testStickRing, metrics::testStickRing}; }

void StickRing::setView(QPointF dot, bool active)
{
    if (active != m_active) {
        m_active = active;
        update();
    }
    // An unchanged target leaves a running glide alone instead of restarting it.
    if (dot == m_target)
        return;
    m_target = dot;
    m_anim.stop();
    // Starts from where the dot is drawn now, so a new target in mid-glide causes no jump.
    m_anim.setStartValue(m_shown);
    m_anim.setEndValue(dot);
    m_anim.start();
}

void StickRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = metrics::testStickRing / 2.0;
    const QPointF c(half, half);
    const qreal bw = m_active ? metrics::testRingActiveBorder : metrics::testLine;
    p.setPen(QPen(m_active ? palette::accent : palette::lineStrong, bw));
    p.setBrush(m_active ? palette::withAlpha(palette::accent, metrics::testRingActiveFillOpacity) : palette::background);
    // The radius shrinks by half the pen width, which keeps the stroke inside the widget.
    p.drawEllipse(c, half - bw / 2, half - bw / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(m_active ? palette::cyan : palette::textFaint);
    // With a ring of 80, a position of (0.5, 0) puts the dot's centre at (60, 40).
    p.drawEllipse(c + m_shown * half, metrics::testRingDot / 2, metrics::testRingDot / 2);
}

} // namespace corvane
