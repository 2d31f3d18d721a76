#pragma once

#include <QColor>
#include <QWidget>

namespace corvane {

// A rounded box drawn behind its children: a fill, a 1 px border and a corner radius.
// The code and address boxes, the test page's banners and the live bar are all one.
class RoundedBox : public QWidget {
    Q_OBJECT
public:
    RoundedBox(qreal radius, const QColor &fill, const QColor &border, QWidget *parent = nullptr);

    void setColors(const QColor &fill, const QColor &border);
    // One colour as a faint fill inside a stronger border of the same colour.
    void setTint(const QColor &color);

    QColor fill() const { return m_fill; }
    QColor border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    QColor m_fill;
    QColor m_border;
};

} // namespace corvane
