/*
 * Draws the stick as a ring with a dot and turns left-button drags into stick positions. A drag
 * doesn't move the dot here: it only emits dragged(), and the dot moves when setView() is called
 * with a new position. That sets the target at once, while the painted position glides there
 * through the animation.
 */
#include "stick_ring.h"

#include "metrics.h"
#include "palette.h"

#include "onscreen_pad_logic.h"

#include <QMouseEvent>
#include <QPainter>

namespace corvane {

StickRing::StickRing(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("Drag to move the stick; let go and it returns to the centre"));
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
    // A repeated target must not restart the glide, or frequent identical updates would keep
    // delaying its arrival.
    if (dot == m_target)
        return;
    m_target = dot;
    m_anim.stop();
    // Starting from the painted position, not the old target, keeps the dot from jumping when a
    // new target arrives mid-glide.
    m_anim.setStartValue(m_shown);
    m_anim.setEndValue(dot);
    m_anim.start();
}

// The dot's full travel (0.7 of the half-size, as the keys move it) is the stick's edge.
void StickRing::_drag(QPointF at)
{
    const qreal travel = metrics::testStickRing / 2.0 * 0.7;
    const QPointF centre(metrics::testStickRing / 2.0, metrics::testStickRing / 2.0);
    // An offset of length 1 is full travel. With a ring 100 wide, travel is 35, so a pointer at
    // (85, 50) gives (1, 0).
    const QPointF offset = (at - centre) / travel;
    const auto [x, y] = dragToStick(offset.x(), offset.y());
    emit dragged(x, y);
}

void StickRing::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
    // The press itself reports a position, so a click without movement already deflects the stick.
    _drag(event->position());
}

void StickRing::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        _drag(event->position());
}

void StickRing::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button during a drag must not end it.
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    emit released();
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
    // The radius is cut by half the pen width because the stroke straddles the outline; otherwise
    // the widget's edge would clip it.
    p.drawEllipse(c, half - bw / 2, half - bw / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(m_active ? palette::cyan : palette::textFaint);
    // Here 1 means the ring's edge, unlike in dragged(): full travel is 0.7, drawn at x = 85 in a
    // ring 100 wide.
    p.drawEllipse(c + m_shown * half, metrics::testRingDot / 2, metrics::testRingDot / 2);
}

} // namespace corvane
