/*
 * Paints a bordered rounded rectangle whose two colours are given directly or derived from a
 * single tint, and requests a repaint only when one of them changes.
 */
#include "rounded_box.h"

#include "metrics.h"
#include "palette.h"

#include <QPainter>

namespace corvane {

RoundedBox::RoundedBox(qreal radius, const QColor &fill, const QColor &border, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_fill(fill), m_border(border)
{
}

void RoundedBox::setColors(const QColor &fill, const QColor &border)
{
    if (fill == m_fill && border == m_border)
        return;
    m_fill = fill;
    m_border = border;
    update();
}

void RoundedBox::setTint(const QColor &color)
{
    // Each part has its own opacity constant. Going through setColors means that repeating the
    // same tint costs no repaint.
    setColors(palette::withAlpha(color, metrics::tintFillOpacity), palette::withAlpha(color, metrics::tintBorderOpacity));
}

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_border, 1.0));
    p.setBrush(m_fill);
    // Half a pixel in, so the 1 px border lies on whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace corvane
