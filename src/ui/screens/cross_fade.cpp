/*
 * Paints two pictures over a plain background while an animation moves the weight from the first
 * to the second; start shows the overlay, and the animation's end hides it and drops both
 * pictures.
 */
#include "cross_fade.h"

#include <QPainter>

namespace corvane {

CrossFade::CrossFade(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toReal();
        update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        hide();
        m_from = QPixmap();
        m_to = QPixmap();
    });
}

void CrossFade::start(const QPixmap &from, const QPixmap &to, const QColor &background, int durationMs)
{
    // Stopping midway does not emit finished, so a restart neither hides the overlay nor clears
    // the pictures set next.
    m_animation.stop();
    m_from = from;
    m_to = to;
    m_background = background;
    m_t = 0.0;
    m_animation.setDuration(durationMs);
    raise();
    show();
    m_animation.start();
}

void CrossFade::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Shows through midway: at 0.5 it still has a quarter of the weight under two opaque pictures.
    p.fillRect(rect(), m_background);
    // Both pictures are anchored top-left (the content area scrolls from the top).
    p.setOpacity(1.0 - m_t);
    p.drawPixmap(0, 0, m_from);
    p.setOpacity(m_t);
    p.drawPixmap(0, 0, m_to);
}

} // namespace corvane
