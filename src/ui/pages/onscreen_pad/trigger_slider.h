#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

namespace corvane {

// A trigger's analog slider, 0.0–1.0, continuous. It shows one value (which may come
// from the phone) and reports the user's drags with dragged().
class TriggerSlider : public QWidget {
    Q_OBJECT
public:
    TriggerSlider(const QString &title, QWidget *parent = nullptr);
    void setShownValue(double value);
    double shownValue() const { return m_value; }
    QString percentText() const;
    QSize sizeHint() const override;
    QRectF trackRect() const;

signals:
    // Where the user's drag holds the value now, 0.0–1.0 (shown once setShownValue says so).
    void dragged(double value);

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

} // namespace corvane
