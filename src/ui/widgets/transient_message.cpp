/*
 * Shows a short text near the bottom of a window, using one child widget per window that is found
 * by its object name and reused. Showing replaces the text, places and raises the box, then
 * restarts the hide timer, so the latest call decides when it goes. When the time is up the widget
 * is hidden, not deleted; the window owns it as its parent. An event filter on the window places
 * it anew on resize.
 */
#include "transient_message.h"

#include "metrics.h"
#include "palette.h"
#include "type_scale.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace corvane {

namespace {
const char *const objectNameOfMessage = "corvaneTransientMessage";

TransientMessage *findIn(QWidget *host)
{
    // A deeper search could return the message of a dialog parented to this window.
    return host->findChild<TransientMessage *>(QLatin1String(objectNameOfMessage),
                                               Qt::FindDirectChildrenOnly);
}
} // namespace

TransientMessage::TransientMessage(QWidget *host) : QWidget(host)
{
    setObjectName(QLatin1String(objectNameOfMessage));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(type::font(type::TextStyle::strong));
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    host->installEventFilter(this);
}

void TransientMessage::show(QWidget *from, const QString &text, int durationMs)
{
    if (!from)
        return;
    QWidget *host = from->window();
    TransientMessage *message = findIn(host);
    if (!message)
        message = new TransientMessage(host);
    message->m_text = text;
    message->_place();
    message->raise();
    // The static show() hides the base class's method of that name, so the call has to be
    // qualified.
    message->QWidget::show();
    // If the box was already visible at the same size, nothing above would repaint it with the new
    // text.
    message->update();
    // Restarts a running timer: a 3000 ms message shown 2000 ms after another stays its full 3000
    // ms.
    message->m_hideTimer.start(durationMs);
}

TransientMessage *TransientMessage::visibleIn(QWidget *from)
{
    if (!from)
        return nullptr;
    TransientMessage *message = findIn(from->window());
    return message && message->isVisible() ? message : nullptr;
}

void TransientMessage::_place()
{
    const QWidget *host = parentWidget();
    const int width = qMin(metrics::transientWidth, host->width() - 2 * metrics::transientPaddingH);
    // In a very narrow window the difference can drop to zero or below; wrapping needs a positive
    // width.
    const int textWidth = qMax(1, width - 2 * metrics::transientPaddingH);
    const QFontMetrics fm(font());
    // 10000 is only room to wrap into; the returned height is what the text takes up.
    const QRect textRect = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_text);
    const int height = textRect.height() + 2 * metrics::transientPaddingV;
    setGeometry((host->width() - width) / 2, host->height() - height - metrics::transientBottomMargin,
                width, height);
}

bool TransientMessage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    return QWidget::eventFilter(watched, event);
}

void TransientMessage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette::lineStrong, 1));
    p.setBrush(palette::raised);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), metrics::transientRadius,
                      metrics::transientRadius);
    p.setPen(palette::textPrimary);
    p.drawText(rect().adjusted(metrics::transientPaddingH, metrics::transientPaddingV,
                               -metrics::transientPaddingH, -metrics::transientPaddingV),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_text);
}

} // namespace corvane
