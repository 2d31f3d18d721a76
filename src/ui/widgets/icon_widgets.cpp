/*
 * Draws one symbol in one colour in three settings: bare, on a tinted tile and as a round button.
 * The setters store the new value and request a repaint, and painting hands the stored fields to
 * icons::paint. Sizes are fixed at construction, so a new icon or colour needs no new layout.
 */
#include "icon_widgets.h"

#include "metrics.h"
#include "palette.h"

#include <QPainter>

namespace corvane {

IconView::IconView(Icon icon, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_color(color)
{
    setFixedSize(size, size);
}

void IconView::setIcon(Icon icon)
{
    m_icon = icon;
    update();
}

void IconView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    icons::paint(p, m_icon, QRectF(rect()), m_color);
}

SymbolTile::SymbolTile(Icon icon, const QColor &color, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_color(color)
{
    setFixedSize(metrics::tileSize, metrics::tileSize);
}

void SymbolTile::setIcon(Icon icon)
{
    m_icon = icon;
    update();
}

void SymbolTile::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void SymbolTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::withAlpha(m_color, metrics::tileFillOpacity));
    p.drawRoundedRect(QRectF(rect()), metrics::tileRadius, metrics::tileRadius);
    // Kept as qreal so that the halves survive: a 19 px symbol in a 38 px tile starts at 9.5.
    const qreal s = metrics::tileIconSize;
    icons::paint(p, m_icon, QRectF((width() - s) / 2, (height() - s) / 2, s, s), m_color);
}

IconButton::IconButton(Icon icon, int iconSize, const QColor &color, const QString &tooltip, QWidget *parent)
    : FocusButton(parent), m_icon(icon), m_iconSize(iconSize), m_color(color)
{
    setToolTip(tooltip);
    // The button has no text, so the tooltip also serves as its name for screen readers.
    setAccessibleName(tooltip);
    // Makes Qt repaint on enter and leave, which the underMouse() test in paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Works here because the initialiser list has already set m_iconSize, which sizeHint() reads.
    setFixedSize(sizeHint());
}

void IconButton::setIcon(Icon icon)
{
    m_icon = icon;
    update();
}

void IconButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize IconButton::sizeHint() const
{
    const int s = m_iconSize + 2 * metrics::iconButtonPadding;
    return {s, s};
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        // Pressed wins over hovered; isDown() also holds while Space is down with the pointer
        // elsewhere.
        p.setBrush(isDown() ? metrics::pressSplash : palette::withAlpha(QColor(Qt::white), 0.06));
        p.drawEllipse(QRectF(rect()));
    }
    const qreal s = m_iconSize;
    icons::paint(p, m_icon, QRectF((width() - s) / 2, (height() - s) / 2, s, s), m_color);
    // Half the width as radius bends the ring into a circle.
    paintFocusRing(p, QRectF(rect()), width() / 2.0);
}

} // namespace corvane
