#pragma once

#include <QPointF>
#include <QVariantAnimation>
#include <QWidget>

namespace corvane {

// The stick ring: a circle with a dot at (x, y) × half-size from the centre.
class StickRing : public QWidget {
    Q_OBJECT
public:
    explicit StickRing(QWidget *parent = nullptr);
    void setView(QPointF dot, bool active);
    QPointF dot() const { return m_target; }
    // Where the dot is drawn now: it glides to dot().
    QPointF shownDot() const { return m_shown; }
    bool isActive() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointF m_target;
    QPointF m_shown;
    bool m_active = false;
    QVariantAnimation m_anim;
};

} // namespace corvane
