/*
 * Copies a text on a click and cross-fades from a copy symbol to a check mark and back. A press
 * writes the clipboard, switches to the copied state and starts a one-shot timer, whose timeout
 * switches back. Both directions go through _setCopied(), which keeps the tooltip, the fade and
 * the copiedChanged signal in step; paintEvent() draws from m_fadeValue, not from m_copied.
 */
#include "copy_button.h"

#include "icons.h"
#include "metrics.h"
#include "palette.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

namespace corvane {

CopyButton::CopyButton(const QString &text, QWidget *parent) : FocusButton(parent), m_text(text)
{
    setToolTip(QStringLiteral("Copy"));
    setAccessibleName(QStringLiteral("Copy"));
    // Makes Qt repaint on enter and leave, which the underMouse() test in paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    m_resetTimer.setSingleShot(true);
    m_resetTimer.setTimerType(Qt::PreciseTimer); // a coarse timer may end up to 5 % early
    m_resetTimer.setInterval(metrics::copyResetMs);
    connect(&m_resetTimer, &QTimer::timeout, this, [this] { _setCopied(false); });
    m_fade.setDuration(metrics::copyCrossFadeMs);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fadeValue = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &CopyButton::_press);
}

QSize CopyButton::sizeHint() const
{
    const int s = metrics::copyIconSize + 2 * metrics::iconButtonPadding;
    return {s, s};
}

void CopyButton::_press()
{
    QGuiApplication::clipboard()->setText(m_text);
    _setCopied(true);
    m_resetTimer.start(); // restarts while already copied
}

void CopyButton::_setCopied(bool copied)
{
    // A second press while copied ends here: no new fade and no second signal, just the timer
    // restarted by _press().
    if (copied == m_copied)
        return;
    m_copied = copied;
    setToolTip(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_fade.stop();
    // Starts from the value on screen, so a reset at 0.4 fades from 0.4 to 0 without a jump.
    m_fade.setStartValue(m_fadeValue);
    m_fade.setEndValue(copied ? 1.0 : 0.0);
    m_fade.start();
    emit copiedChanged(copied);
}

void CopyButton::hideEvent(QHideEvent *event)
{
    // Taken off the screen (a page rebuilt or left): the pending reset is cancelled, and
    // the button is back to its copy symbol should it be shown again.
    m_resetTimer.stop();
    // If the check mark was on, listeners still get copiedChanged(false).
    _setCopied(false);
    FocusButton::hideEvent(event);
}

void CopyButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(palette::withAlpha(QColor(Qt::white), 0.06));
        p.drawEllipse(QRectF(rect()));
    }
    const qreal s = metrics::copyIconSize;
    const QRectF iconRect((width() - s) / 2, (height() - s) / 2, s, s);
    // In mid-fade both symbols are drawn: at 0.3 the copy symbol has opacity 0.7 and the check
    // mark 0.3.
    if (m_fadeValue < 1.0) {
        p.setOpacity(1.0 - m_fadeValue);
        icons::paint(p, Icon::copy, iconRect, palette::textMuted);
    }
    if (m_fadeValue > 0.0) {
        p.setOpacity(m_fadeValue);
        icons::paint(p, Icon::check, iconRect, palette::success);
    }
    paintFocusRing(p, QRectF(rect()), width() / 2.0);
}

} // namespace corvane
