#pragma once

#include "icons.h"
#include "metrics.h"

#include <QColor>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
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
// then; each control follows its own pointers, so several can be held at once. Never
// takes keyboard focus.
class TestControl : public QWidget {
    Q_OBJECT
public:
    TestControl(const QString &id, ControlLook look, QWidget *parent = nullptr);

    QString id() const { return objectName(); }
    const ControlLook &look() const { return m_look; }
    bool isLit() const { return m_lit; }
    void setLit(bool lit);
    bool isHeld() const { return !m_pointers.isEmpty(); }

    // The box that reacts to pointers, inside the room left for the glow.
    QRect controlRect() const;
    QSize sizeHint() const override;

    std::function<void()> onPress;
    std::function<void()> onRelease;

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

// The stick ring: a circle with a dot at (x, y) × half-size from the centre.
class StickRing : public QWidget {
    Q_OBJECT
public:
    explicit StickRing(QWidget *parent = nullptr);
    void setView(QPointF dot, bool active);
    QPointF dot() const { return m_target; }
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

// A trigger's analog slider, 0.0–1.0, continuous. It shows one value (which may come
// from the phone) and reports the user's drags.
class TriggerSlider : public QWidget {
    Q_OBJECT
public:
    TriggerSlider(const QString &title, QWidget *parent = nullptr);
    void setShownValue(double value);
    double shownValue() const { return m_value; }
    QString percentText() const;
    QSize sizeHint() const override;
    QRectF trackRect() const;

    std::function<void(double)> onDrag;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _dragTo(qreal x);

    QString m_title;
    double m_value = 0.0;
    bool m_dragging = false;
};

class Pill;

// The keyboard legend: pills of a name and its keys that wrap to new lines.
class KeyLegend : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString name;
        QString keys;
    };
    explicit KeyLegend(QWidget *parent = nullptr);
    const QList<Entry> &entries() const { return m_entries; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    const QList<Pill *> &pills() const { return m_pills; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QRectF> _chipRects(int width) const;

    QList<Entry> m_entries;
    QList<Pill *> m_pills;
};

} // namespace corvane
