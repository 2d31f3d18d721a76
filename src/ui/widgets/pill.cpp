/*
 * Sizes and paints a row of text, symbol and detail as a Look describes it, over a fill that fades
 * between its resting and hover colours. The constructor makes an inert pill; copyChip prepares a
 * look and then calls _makeCopyable, which turns on the mouse, the focus and the copying. sizeHint
 * and paintEvent go through the same parts and gaps, so a change to one needs the same change in
 * the other.
 */
#include "pill.h"

#include "metrics.h"
#include "palette.h"
#include "transient_message.h"
#include "type_scale.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace corvane {

namespace {
QColor copyHoverFill()
{
    // raised with the theme's hover highlight on top
    const qreal h = metrics::chipHoverLift;
    // Moves each channel the fraction h of its way to white: with h at 0.1, a channel of 0.2
    // becomes 0.28.
    return QColor::fromRgbF(palette::raised.redF() + (1 - palette::raised.redF()) * h,
                            palette::raised.greenF() + (1 - palette::raised.greenF()) * h,
                            palette::raised.blueF() + (1 - palette::raised.blueF()) * h);
}
} // namespace

Pill::Pill(const QString &text, const Look &look, QWidget *parent) : FocusButton(parent), m_look(look), m_fill(look.fill)
{
    setText(text);
    setFont(look.font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only a copying pill is a control; the others are pictures and let clicks and the
    // focus pass to what they sit on.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fillAnimation.setDuration(metrics::fillAnimationMs);
    connect(&m_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fill = v.value<QColor>();
        update();
    });
}

Pill *Pill::copyChip(const QString &text, QWidget *parent)
{
    Look look;
    look.font = type::mono(metrics::chipTextSize);
    look.textColor = palette::textMuted;
    look.fill = palette::raised;
    look.hoverFill = copyHoverFill();
    look.padH = metrics::chipPadH;
    look.padV = metrics::chipPadV;
    look.icon = Icon::copy;
    look.iconColor = palette::textFaint;
    look.iconSize = metrics::chipIconSize;
    look.iconGap = metrics::chipGap;
    auto *pill = new Pill(text, look, parent);
    pill->_makeCopyable();
    return pill;
}

// Reverses the inert settings of the constructor. It must run once per pill, since a second call
// would connect the click again and copy twice.
void Pill::_makeCopyable()
{
    m_copies = true;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // The text is read when the click comes, so a later setText changes what is copied.
    connect(this, &QAbstractButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(this->text());
        TransientMessage::show(this, QStringLiteral("Copied ") + this->text(), m_messageMs);
    });
}

void Pill::setLook(const Look &look)
{
    // A fade still running would overwrite the new fill at its next step. A pill under the mouse
    // shows the resting fill until the mouse enters again.
    m_fillAnimation.stop();
    m_look = look;
    m_fill = look.fill;
    setFont(look.font);
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const
{
    const QFontMetricsF fm(font());
    // With the default padding of 10, symbol of 12 and gap of 6, a text 80.4 wide gives 20 + 80.4
    // + 18 = 118.4, rounded up to 119. The height is that of the tallest part plus the padding
    // above and below.
    qreal w = 2 * m_look.padH + fm.horizontalAdvance(text());
    qreal h = m_look.lineHeight > 0 ? m_look.lineHeight : fm.height();
    if (m_look.icon) {
        w += m_look.iconGap + m_look.iconSize;
        h = std::max(h, m_look.iconSize);
    }
    if (!m_look.detail.isEmpty()) {
        const QFontMetricsF dm(m_look.detailFont);
        w += m_look.detailGap + dm.horizontalAdvance(m_look.detail);
        h = std::max(h, dm.height());
    }
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h + 2 * m_look.padV))};
}

void Pill::enterEvent(QEnterEvent *event)
{
    if (m_look.hoverFill.isValid())
        _animateFill(m_look.hoverFill);
    FocusButton::enterEvent(event);
}

void Pill::leaveEvent(QEvent *event)
{
    if (m_look.hoverFill.isValid())
        _animateFill(m_look.fill);
    FocusButton::leaveEvent(event);
}

void Pill::_animateFill(const QColor &to)
{
    // Starting from the colour on screen lets a fade turn back halfway without a jump when the
    // mouse leaves early.
    m_fillAnimation.stop();
    m_fillAnimation.setStartValue(m_fill);
    m_fillAnimation.setEndValue(to);
    m_fillAnimation.start();
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box(rect());
    if (m_look.border.isValid()) {
        // a 1 px line centred on the pixel grid
        box.adjust(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(m_look.border, 1.0));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(m_fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);

    p.setFont(font());
    p.setPen(m_look.textColor);
    // The centred form draws the text alone, without symbol or detail.
    if (m_look.centred) {
        p.drawText(box, Qt::AlignCenter, text());
        paintFocusRing(p, QRectF(rect()), height() / 2.0);
        return;
    }
    const qreal s = m_look.iconSize;
    qreal x = box.left() + m_look.padH;
    if (m_look.icon && m_look.iconFirst) {
        icons::paint(p, *m_look.icon, QRectF(x, (height() - s) / 2, s, s), m_look.iconColor);
        x += s + m_look.iconGap;
    }
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    // The extra pixel is slack against rounding that could clip the last letter; x moves on by the
    // measured width only.
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += textWidth;
    if (m_look.icon && !m_look.iconFirst)
        icons::paint(p, *m_look.icon, QRectF(x + m_look.iconGap, (height() - s) / 2, s, s), m_look.iconColor);
    if (!m_look.detail.isEmpty()) {
        p.setFont(m_look.detailFont);
        p.setPen(m_look.detailColor);
        // The detail hangs on the right edge and not on x, so in a pill wider than its hint the
        // spare room falls between the text and the detail.
        p.drawText(box.adjusted(m_look.padH, 0, -m_look.padH, 0), Qt::AlignRight | Qt::AlignVCenter, m_look.detail);
    }
    paintFocusRing(p, QRectF(rect()), height() / 2.0);
}

} // namespace corvane
