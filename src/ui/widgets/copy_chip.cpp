/*
 * Draws a pill with a text and a copy symbol, and on a click copies the text and shows a short
 * message. The button's own text() is what gets measured, painted and copied, so there is no
 * second string to keep in step. Entering and leaving with the mouse animate m_fill between two
 * colours, and paintEvent() fills the pill with whatever value it has then.
 */
#include "copy_chip.h"

#include "icons.h"
#include "metrics.h"
#include "palette.h"
#include "transient_message.h"
#include "type_scale.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

namespace corvane {

namespace {
// Moves each channel 6 % of the way to white: red 23 becomes 23 + 232 * 0.06, about 37. The result
// is opaque, so it can be an end value for the fill animation.
QColor hoverFill()
{
    // raised with the theme's hover highlight on top
    return QColor::fromRgbF(
        palette::raised.redF() + (1 - palette::raised.redF()) * 0.06,
        palette::raised.greenF() + (1 - palette::raised.greenF()) * 0.06,
        palette::raised.blueF() + (1 - palette::raised.blueF()) * 0.06);
}
} // namespace

CopyChip::CopyChip(const QString &text, QWidget *parent) : QAbstractButton(parent), m_fill(palette::raised)
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    // Reached with the Tab key; a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Set on the widget so that sizeHint() and paintEvent() measure with the same font().
    setFont(type::mono(metrics::chipTextSize));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_fillAnimation.setDuration(metrics::fillAnimationMs);
    connect(&m_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fill = v.value<QColor>();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(this->text());
        TransientMessage::show(this, QStringLiteral("Copied ") + this->text(), metrics::chipMessageMs);
    });
}

QSize CopyChip::sizeHint() const
{
    const QFontMetricsF fm(font());
    // The parts, left to right: padding, text, gap, symbol, padding. paintEvent() places them by
    // the same sums, so change both together.
    const qreal w = metrics::chipPadH * 2 + fm.horizontalAdvance(text()) + metrics::chipGap + metrics::chipIconSize;
    const qreal h = metrics::chipPadV * 2 + qMax<qreal>(fm.height(), metrics::chipIconSize);
    return {qCeil(w), qCeil(h)};
}

void CopyChip::_animateFill(const QColor &to)
{
    // Starting from the current m_fill keeps the colour steady when the mouse leaves before the
    // fade in is over.
    m_fillAnimation.stop();
    m_fillAnimation.setStartValue(m_fill);
    m_fillAnimation.setEndValue(to);
    m_fillAnimation.start();
}

void CopyChip::enterEvent(QEnterEvent *event)
{
    _animateFill(hoverFill());
    QAbstractButton::enterEvent(event);
}

void CopyChip::leaveEvent(QEvent *event)
{
    _animateFill(palette::raised);
    QAbstractButton::leaveEvent(event);
}

void CopyChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    const QRectF box(rect());
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QFontMetricsF fm(font());
    const qreal textWidth = fm.horizontalAdvance(text());
    p.setPen(palette::textMuted);
    // The extra pixel is slack for the text alone; the symbol is placed from textWidth without it.
    p.drawText(QRectF(metrics::chipPadH, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    const qreal s = metrics::chipIconSize;
    icons::paint(p, Icon::copy, QRectF(metrics::chipPadH + textWidth + metrics::chipGap, (height() - s) / 2, s, s),
                 palette::textFaint);
}

} // namespace corvane
