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
    bool dragging() const { return m_dragging; }

signals:
    // The dot is dragged with the mouse: where the stick is, x and y in -1..1 (y down).
    void dragged(double x, double y);
    // Let go: the stick returns to the centre.
    void released();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF m_target;
    QPointF m_shown;
    bool m_active = false;
    bool m_dragging = false;
    QVariantAnimation m_anim;

    void _drag(QPointF at);
};

} // namespace corvane
