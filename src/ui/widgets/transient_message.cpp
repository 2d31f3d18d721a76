/*
 * Floats a short text over the bottom of a window, optionally with one action button. Each window
 * gets at most one message widget from show(), created on first use, found again by object name
 * and refilled for later texts. show() stores text and action, places and raises the widget, then
 * starts the timer that hides it. An event filter on the window places it again on resize. Whether
 * m_onAction is set decides if the button counts in layout, painting and mouse handling.
 */
#include "transient_message.h"

#include "desk_button.h"
#include "metrics.h"
#include "palette.h"
#include "type_scale.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace corvane {

namespace {
const char *const objectNameOfMessage = "corvaneTransientMessage";

// Looks at direct children only, so a message belonging to a window nested under this one is not
// picked up.
TransientMessage *findIn(QWidget *host)
{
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
    // Hides without deleting: the widget stays a child of the window for the next show().
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    host->installEventFilter(this);
}

void TransientMessage::show(QWidget *from, const QString &text, int durationMs)
{
    show(from, text, durationMs, QString(), {});
}

void TransientMessage::show(QWidget *from, const QString &text, int durationMs, const QString &actionLabel,
                            std::function<void()> action)
{
    if (!from)
        return;
    QWidget *host = from->window();
    TransientMessage *message = findIn(host);
    if (!message)
        message = new TransientMessage(host);
    message->m_text = text;
    // An action still pending from the replaced message is dropped without running.
    message->m_onAction = std::move(action);
    const bool withAction = bool(message->m_onAction);
    // Only a message with a button takes the pointer; others let clicks through.
    message->setAttribute(Qt::WA_TransparentForMouseEvents, !withAction);
    if (withAction && !message->m_action) {
        message->m_action = new DeskButton(QString(), std::nullopt, DeskButtonKind::secondary, true, message);
        message->m_action->setObjectName(QStringLiteral("messageAction"));
        connect(message->m_action, &QAbstractButton::clicked, message, [message] {
            // The action is moved out and the message hidden before it runs, so an action that
            // calls show() itself can set a new message without having it hidden or its own
            // function overwritten mid-call. The explicit reset is needed because a moved-from
            // std::function has no specified state.
            const auto run = std::move(message->m_onAction);
            message->m_onAction = {};
            message->hide();
            if (run)
                run();
        });
    }
    if (message->m_action) {
        message->m_action->setLabel(actionLabel);
        message->m_action->setVisible(withAction);
    }
    // Comes after the label and action are set, since the button's size hint and the text width
    // depend on them.
    message->_place();
    message->raise();
    // Qualified because the static show() overloads hide QWidget's own.
    message->QWidget::show();
    message->update();
    // Restarts a running timer, so a replacing message gets its full time.
    message->m_hideTimer.start(durationMs);
}

// The button outlives the message it was made for, so its existence alone does not mean the
// current text has an action.
DeskButton *TransientMessage::actionButton() const { return m_action && m_onAction ? m_action : nullptr; }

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
    // Narrow windows shrink the message to keep a margin on both sides; with a width of 380, a
    // 1000 px window puts it at x = 310.
    const int width = qMin(metrics::transientWidth, host->width() - 2 * metrics::transientPaddingH);
    const bool withAction = m_action && m_onAction;
    const int actionWidth = withAction ? m_action->sizeHint().width() + metrics::transientPaddingH : 0;
    const int textWidth = qMax(1, width - 2 * metrics::transientPaddingH - actionWidth);
    const QFontMetrics fm(font());
    // The height of 10000 only leaves room to wrap; the returned rectangle gives the height really
    // used.
    const QRect textRect = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_text);
    const int height = std::max(textRect.height(), withAction ? m_action->sizeHint().height() : 0)
                       + 2 * metrics::transientPaddingV;
    // Measured up from the window's bottom edge, so a longer text grows upwards.
    setGeometry((host->width() - width) / 2, host->height() - height - metrics::transientBottomMargin,
                width, height);
    if (withAction) {
        const QSize button = m_action->sizeHint();
        m_action->setGeometry(width - metrics::transientPaddingH - button.width(), (height - button.height()) / 2,
                              button.width(), button.height());
    }
}

bool TransientMessage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    // The event is only observed here; the base class lets it go on to the window.
    return QWidget::eventFilter(watched, event);
}

void TransientMessage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette::lineStrong, 1));
    p.setBrush(palette::raised);
    // Half a pixel in, the 1 px outline fills whole pixels and is not clipped at the widget's
    // edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), metrics::transientRadius,
                      metrics::transientRadius);
    p.setPen(palette::textPrimary);
    // Equals the button's width plus one padding, the same as actionWidth in _place(). The two
    // must stay equal, or the text would wrap at another width than the one its height was
    // measured for.
    const int actionRoom = m_action && m_onAction ? width() - m_action->x() : 0;
    p.drawText(rect().adjusted(metrics::transientPaddingH, metrics::transientPaddingV,
                               -metrics::transientPaddingH - actionRoom, -metrics::transientPaddingV),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_text);
}

} // namespace corvane
