#include "spinner.h"

#include <QPainter>

namespace corvane {

namespace {
constexpr int spinnerSize = 18;
constexpr qreal spinnerStroke = 2.0;
constexpr int spinnerTurnMs = 1000;
} // namespace

Spinner::Spinner(const QColor &color, QWidget *parent)
    : QWidget(parent), m_color(color)
{
    setFixedSize(spinnerSize, spinnerSize);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(spinnerTurnMs);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        update();
    });
    // It only exists while something runs, so it turns from the start.
    m_turn.start();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, spinnerStroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal inset = spinnerStroke / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts angles anticlockwise in 1/16 degree.
    p.drawArc(r, int(-m_angle * 16), 270 * 16);
}

} // namespace corvane
