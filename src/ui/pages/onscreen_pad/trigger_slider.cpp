/*
 * Paints a titled horizontal slider with its percentage and converts left-button drags into values
 * from 0 to 1. Dragging leaves the shown value alone: it emits dragged(), and the picture changes
 * once setShownValue() is called. Painting and pointer handling both take their geometry from
 * trackRect(), so the handle sits under the pointer when the reported value is shown.
 */
#include "trigger_slider.h"

#include "metrics.h"
#include "palette.h"
#include "onscreen_pad_logic.h"
#include "type_scale.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace corvane {

TriggerSlider::TriggerSlider(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    setObjectName(title);
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(metrics::testSliderMinWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(metrics::testSliderHeight);
    setCursor(Qt::PointingHandCursor);
}

QSize TriggerSlider::sizeHint() const { return {metrics::testSliderHintWidth, metrics::testSliderHeight}; }

QString TriggerSlider::percentText() const { return QString::number(triggerPercent(m_value)) + QLatin1Char('%'); }

void TriggerSlider::setShownValue(double value)
{
    // An exact comparison is enough here, as it only saves a repaint when the same value is set
    // again.
    if (value == m_value)
        return;
    m_value = value;
    update();
}

QRectF TriggerSlider::trackRect() const
{
    const qreal y = metrics::testSliderTitleHeight + (height() - metrics::testSliderTitleHeight) / 2.0;
    // Half a handle is left free at each end so that the handle stays inside the widget at 0 and
    // 1. With a handle of 16 and a width of 216, the track runs from 8 to 208.
    const qreal pad = metrics::testSliderHandle / 2.0;
    return QRectF(pad, y - metrics::testSliderTrack / 2.0, width() - 2 * pad, metrics::testSliderTrack);
}

void TriggerSlider::_dragTo(qreal x)
{
    const QRectF t = trackRect();
    // On a track from 8 to 208, x = 58 gives 50 / 200 = 0.25. A pointer dragged past either end is
    // held at 0 or 1.
    const double v = std::clamp((x - t.left()) / t.width(), 0.0, 1.0);
    emit dragged(v);
}

void TriggerSlider::mousePressEvent(QMouseEvent *event)
{
    // The event stays accepted, so presses of other buttons are not passed on to the parent
    // widget.
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    _dragTo(event->position().x());
}

void TriggerSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        _dragTo(event->position().x());
}

void TriggerSlider::mouseReleaseEvent(QMouseEvent *event)
{
    // Nothing is emitted on release: the last dragged() value stands, with no return to zero.
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void TriggerSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF head(0, 0, width(), metrics::testSliderTitleHeight);
    p.setFont(type::font(type::TextStyle::small));
    p.setPen(palette::textMuted);
    p.drawText(head, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    p.setFont(type::mono(metrics::testSliderValueSize, 700));
    p.setPen(palette::textPrimary);
    p.drawText(head, Qt::AlignRight | Qt::AlignVCenter, percentText());

    const QRectF t = trackRect();
    p.setPen(Qt::NoPen);
    p.setBrush(palette::line);
    p.drawRoundedRect(t, metrics::testSliderTrack / 2, metrics::testSliderTrack / 2);
    QRectF done = t;
    done.setWidth(t.width() * m_value);
    p.setBrush(palette::accent);
    p.drawRoundedRect(done, metrics::testSliderTrack / 2, metrics::testSliderTrack / 2);
    // The handle's centre lies exactly where the filled part ends, and it is drawn last to cover
    // that end.
    const QPointF handle(t.left() + t.width() * m_value, t.center().y());
    p.setBrush(palette::textPrimary);
    p.setPen(QPen(palette::accent, metrics::testSliderHandleBorder));
    // The border is centred on the outline, so this radius makes the outer diameter equal the
    // handle size that trackRect() leaves room for.
    const qreal handleRadius = (metrics::testSliderHandle - metrics::testSliderHandleBorder) / 2;
    p.drawEllipse(handle, handleRadius, handleRadius);
}

} // namespace corvane
