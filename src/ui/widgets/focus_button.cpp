/*
 * Makes a button usable from the keyboard and gives subclasses a ring to paint while focused. A
 * focus change only requests a repaint; the ring appears when the subclass calls paintFocusRing
 * from its paintEvent, and that method checks hasFocus() itself. Enter goes through click(), so it
 * ends in the same clicked() signal as the mouse.
 */
#include "focus_button.h"

#include "metrics.h"
#include "palette.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace corvane {

FocusButton::FocusButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void FocusButton::paintFocusRing(QPainter &p, const QRectF &shape, qreal radius) const
{
    paintFocusRing(p, shape, radius, palette::accent);
}

void FocusButton::paintFocusRing(QPainter &p, const QRectF &shape, qreal radius, const QColor &color) const
{
    if (!hasFocus())
        return;
    p.save();
    // Cancels any dimming the caller left on the painter; restore() brings it back.
    p.setOpacity(1.0);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const qreal ring = metrics::focusRingWidth;
    const qreal gap = metrics::focusRingGap;
    // A pen straddles its path, so each stroke is inset by half its own width: a 2 px ring runs 1
    // px inside the edge and covers 0 to 2 px, and the gap line begins there.
    const auto inset = [&](qreal by) {
        const QRectF r = shape.adjusted(by, by, -by, -by);
        const qreal rr = std::max<qreal>(0, radius - by);
        return std::pair{r, rr};
    };
    const auto [inner, innerRadius] = inset(ring + gap / 2);
    p.setPen(QPen(palette::background, gap));
    p.drawRoundedRect(inner, innerRadius, innerRadius);
    const auto [outer, outerRadius] = inset(ring / 2);
    p.setPen(QPen(color, ring));
    p.drawRoundedRect(outer, outerRadius, outerRadius);
    p.restore();
}

void FocusButton::keyPressEvent(QKeyEvent *event)
{
    // Enter acts at once, as a click would; Space keeps the button's own press-and-release.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Repeats from a held key are accepted but do not click again.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FocusButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void FocusButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

} // namespace corvane
