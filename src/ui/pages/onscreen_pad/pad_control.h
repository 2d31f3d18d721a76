#pragma once

#include "icons.h"
#include "metrics.h"

#include <QColor>
#include <QSet>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace corvane {

enum class ControlShape { face, dpadArm, stickKey, rect, home };

// How one on-screen control looks: shape, text, accent colour and box size.
struct ControlLook {
    ControlShape shape = ControlShape::rect;
    QString label;
    QString hint;         // rectangular buttons: the PC key under the label
    QColor color;         // the accent colour (face buttons, rectangular buttons)
    bool gradient = false;
    qreal fontSize = metrics::testButtonTextSize;
    int width = metrics::testButtonWidth;
    int height = metrics::testButtonHeight;
    std::optional<Icon> icon; // D-pad arrows, Home
};

// One on-screen control of the test controller. Pressed by any pointer over its box
// (mouse or touch), released by that same pointer's up or cancel wherever it is by
// then; each control follows its own pointers, so several can be held at once. It tells
// of each pointer's press and release with pressed() and released(). Never takes
// keyboard focus.
class PadControl : public QWidget {
    Q_OBJECT
public:
    PadControl(const QString &id, ControlLook look, QWidget *parent = nullptr);

    QString id() const { return objectName(); }
    const ControlLook &look() const { return m_look; }
    bool isLit() const { return m_lit; }
    // How far the lit look shows, 0–1: it follows setLit over a short fade.
    qreal litAmount() const { return m_litAmount; }
    void setLit(bool lit);
    bool isHeld() const { return !m_pointers.isEmpty(); }

    // The box that reacts to pointers, inside the room left for the glow.
    QRect controlRect() const;
    QSize sizeHint() const override;

signals:
    void pressed();
    void released();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _pointerDown(int pointer);
    void _pointerUp(int pointer);
    void _paintLook(QPainter &p, bool lit);

    ControlLook m_look;
    bool m_lit = false;
    qreal m_litAmount = 0.0;
    QVariantAnimation m_anim;
    QSet<int> m_pointers; // touch point ids; mousePointer for the mouse
};

} // namespace corvane
