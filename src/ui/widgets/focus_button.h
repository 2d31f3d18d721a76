#pragma once

#include <QAbstractButton>
#include <QRectF>

class QPainter;

namespace corvane {

// A clickable control that the keyboard reaches: Tab gives it the focus (a click with
// the mouse does not), Space or Enter acts as a click, and while it has the focus it
// draws the focus ring (paintFocusRing, last in its paintEvent) along its shape.
class FocusButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FocusButton(QWidget *parent = nullptr);

protected:
    // Draws the ring when the control has the focus: 2 px of accent along the edge of
    // shape (a rectangle with these corner radii; half the height for a pill or circle),
    // with a dark line inside it so that it shows on an accent fill too.
    // color: the ring's; a control whose selection is drawn in the accent takes another.
    void paintFocusRing(QPainter &painter, const QRectF &shape, qreal radius, const QColor &color) const;
    void paintFocusRing(QPainter &painter, const QRectF &shape, qreal radius) const;

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

} // namespace corvane
