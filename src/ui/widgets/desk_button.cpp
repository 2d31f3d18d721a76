/*
 * Draws a button with a label and an optional icon, and sizes it from the same font, icon size and
 * padding that painting uses. The kind gives the fill, content and border colours; a change of
 * kind fades the fill through an animation while the other two switch at once. Connections to the
 * clicked signal are watched, and they decide whether the button shows a hand cursor and lightens
 * under the mouse. Setters return early on an unchanged value, otherwise they store it and ask for
 * a new layout or a repaint.
 */
#include "desk_button.h"

#include "metrics.h"
#include "palette.h"
#include "type_scale.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMetaMethod>
#include <QPainter>

namespace corvane {

DeskButton::Look DeskButton::lookOf(DeskButtonKind kind)
{
    switch (kind) {
    case DeskButtonKind::primary:
        return {palette::accentStrong, QColor(Qt::white), palette::withAlpha(palette::accentStrong, 0)};
    case DeskButtonKind::secondary:
        return {palette::raised, palette::textPrimary, palette::lineStrong};
    case DeskButtonKind::quiet:
        break;
    }
    // The fill is the raised colour at zero opacity rather than plain transparent black, so a fade
    // between quiet and secondary changes only the opacity and passes through no darker tone.
    return {palette::withAlpha(palette::raised, 0), palette::textMuted, palette::withAlpha(palette::raised, 0)};
}

DeskButton::DeskButton(const QString &label, std::optional<Icon> icon, DeskButtonKind kind, bool compact,
                       QWidget *parent)
    : FocusButton(parent), m_icon(icon), m_kind(kind), m_compact(compact), m_fill(lookOf(kind).fill)
{
    setText(label);
    setAttribute(Qt::WA_Hover);
    // The width may shrink to minimumSizeHint, where the label is elided; the height stays at the
    // hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _followListeners();
    m_fillAnimation.setDuration(metrics::fillAnimationMs);
    connect(&m_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fill = v.value<QColor>();
        update();
    });
}

void DeskButton::setLabel(const QString &label)
{
    if (label == text())
        return;
    setText(label);
    _relayout();
}

void DeskButton::setIcon(std::optional<Icon> icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    _relayout();
}

void DeskButton::connectNotify(const QMetaMethod &signal)
{
    FocusButton::connectNotify(signal);
    // The connection already exists when this runs, so the query in _followListeners counts it.
    if (signal == QMetaMethod::fromSignal(&QAbstractButton::clicked))
        _followListeners();
}

void DeskButton::disconnectNotify(const QMetaMethod &signal)
{
    FocusButton::disconnectNotify(signal);
    // An invalid method: every connection went at once.
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&QAbstractButton::clicked))
        _followListeners();
}

void DeskButton::_followListeners()
{
    m_acts = isSignalConnected(QMetaMethod::fromSignal(&QAbstractButton::clicked));
    setCursor(m_acts ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void DeskButton::setKind(DeskButtonKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    // start() does nothing on a running animation, so a fade still under way must be stopped
    // first.
    m_fillAnimation.stop();
    // Starting from the colour now shown, not the old kind's fill, avoids a jump when the kind
    // changes in the middle of a fade.
    m_fillAnimation.setStartValue(m_fill);
    m_fillAnimation.setEndValue(lookOf(kind).fill);
    m_fillAnimation.start();
    update();
}

void DeskButton::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    _relayout();
}

void DeskButton::_relayout()
{
    updateGeometry();
    update();
}

QFont DeskButton::_labelFont() const
{
    return type::sans(m_compact ? metrics::buttonLabelSizeCompact : metrics::buttonLabelSize,
                      metrics::buttonLabelWeight);
}

int DeskButton::_iconSize() const
{
    return m_compact ? metrics::buttonIconSizeCompact : metrics::buttonIconSize;
}

QMargins DeskButton::_padding() const
{
    const int h = m_compact ? metrics::buttonPadHCompact : metrics::buttonPadH;
    const int v = m_compact ? metrics::buttonPadVCompact : metrics::buttonPadV;
    return {h, v, h, v};
}

QSize DeskButton::sizeHint() const
{
    const QFontMetricsF fm(_labelFont());
    const QMargins pad = _padding();
    qreal w = fm.horizontalAdvance(text());
    qreal h = fm.height();
    if (m_icon) {
        w += _iconSize() + metrics::buttonIconGap;
        h = qMax<qreal>(h, _iconSize());
    }
    // Rounding up keeps a fractional text width from eliding the label at its own hint: a 60.3 px
    // label with a 16 px icon and 8 px gap gives 84.3, so 85, plus 32 of padding is 117.
    return {qCeil(w) + pad.left() + pad.right(), qCeil(h) + pad.top() + pad.bottom()};
}

QSize DeskButton::minimumSizeHint() const
{
    const QFontMetricsF fm(_labelFont());
    const QMargins pad = _padding();
    qreal w = fm.horizontalAdvance(QStringLiteral("…"));
    if (m_icon)
        w += _iconSize() + metrics::buttonIconGap;
    // Room for the icon and an ellipsis is the least width; the height doesn't depend on the
    // label's length.
    return {qCeil(w) + pad.left() + pad.right(), sizeHint().height()};
}

void DeskButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    FocusButton::enterEvent(event);
}

void DeskButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    FocusButton::leaveEvent(event);
}

void DeskButton::paintEvent(QPaintEvent *)
{
    const Look look = lookOf(m_kind);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1 px border runs along pixel centres, sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(look.border.alpha() ? QPen(look.border, 1) : Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(box, metrics::buttonRadius, metrics::buttonRadius);
    // Drawn before the content, so the white veil lifts the fill but not the label or icon.
    if (m_hovered && m_acts) {
        p.setPen(Qt::NoPen);
        p.setBrush(palette::withAlpha(QColor(Qt::white), metrics::buttonHoverOpacity));
        p.drawRoundedRect(box, metrics::buttonRadius, metrics::buttonRadius);
    }

    // The content row: as narrow as it can be, centred; the label takes what is left.
    const QFont font = _labelFont();
    const QFontMetricsF fm(font);
    const QRectF inner = QRectF(rect()).marginsRemoved(_padding());
    const qreal iconPart = m_icon ? _iconSize() + metrics::buttonIconGap : 0.0;
    const QString label = fm.elidedText(text(), Qt::ElideRight, qMax<qreal>(0, inner.width() - iconPart));
    const qreal contentWidth = iconPart + fm.horizontalAdvance(label);
    // With 168 px inside and 84.3 of content, the row starts 41.85 in. The clamp keeps it at the
    // left padding when the icon alone is too wide.
    qreal x = inner.left() + qMax<qreal>(0, (inner.width() - contentWidth) / 2);
    if (m_icon) {
        const QRectF iconRect(x, inner.center().y() - _iconSize() / 2.0, _iconSize(), _iconSize());
        icons::paint(p, *m_icon, iconRect, look.content);
        x += iconPart;
    }
    p.setFont(font);
    p.setPen(look.content);
    p.drawText(QRectF(x, inner.top(), inner.right() - x, inner.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    paintFocusRing(p, QRectF(rect()), metrics::buttonRadius);
}

} // namespace corvane
