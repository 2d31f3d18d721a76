#include "toggle_switch.h"

#include "metrics.h"
#include "palette.h"

#include <QPainter>

namespace corvane {

namespace {
constexpr int trackWidth = 40;
constexpr int trackHeight = 22;
constexpr int focusRoom = 4; // ring and the gap inside it
constexpr int knobInset = 3;
} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide.setDuration(metrics::fillAnimationMs);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_position = v.toReal();
        update();
    });
}

// Room around the track for the focus ring, which is drawn outside it.
QSize ToggleSwitch::sizeHint() const { return {trackWidth + 2 * focusRoom, trackHeight + 2 * focusRoom}; }

// Set from code: no slide, the switch simply shows the state.
void ToggleSwitch::checkStateSet()
{
    // A slide still running would overwrite the position set here on its next step.
    m_slide.stop();
    m_position = isChecked() ? 1.0 : 0.0;
    update();
}

// Flipped by the user: the knob slides.
void ToggleSwitch::nextCheckState()
{
    QAbstractButton::nextCheckState();
    m_slide.stop();
    // Starting from where the knob is now, not from 0 or 1, keeps a second flip in mid-slide from
    // making it jump.
    m_slide.setStartValue(m_position);
    m_slide.setEndValue(isChecked() ? 1.0 : 0.0);
    m_slide.start();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(0, 0, trackWidth, trackHeight).translated((width() - trackWidth) / 2.0,
                                                                          (height() - trackHeight) / 2.0);
    const qreal radius = track.height() / 2;
    // Off: raised with a strong line; on: accent. In between the two mix as the knob slides.
    auto mix = [this](const QColor &a, const QColor &b) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * m_position,
                                a.greenF() + (b.greenF() - a.greenF()) * m_position,
                                a.blueF() + (b.blueF() - a.blueF()) * m_position);
    };
    p.setPen(QPen(mix(palette::lineStrong, palette::accent), 1));
    p.setBrush(mix(palette::raised, palette::accent));
    p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    const qreal knob = track.height() - 2 * knobInset;
    const qreal x = track.left() + knobInset + (track.width() - 2 * knobInset - knob) * m_position;
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? palette::textPrimary : palette::textFaint);
    p.drawEllipse(QRectF(x, track.top() + knobInset, knob, knob));
    if (hasFocus()) {
        // A gap in the background's colour, then the ring: visible on the accent track too.
        const qreal gap = metrics::focusRingGap;
        const qreal ring = metrics::focusRingWidth;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette::background, gap));
        const qreal g = gap / 2 + 0.5;
        p.drawRoundedRect(track.adjusted(-g, -g, g, g), radius + g, radius + g);
        p.setPen(QPen(palette::accent, ring));
        const qreal r = gap + ring / 2 + 0.5;
        p.drawRoundedRect(track.adjusted(-r, -r, r, r), radius + r, radius + r);
    }
}

} // namespace corvane
