#pragma once

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace corvane {

// Cross-fades from a picture of the old content to a picture of the new one, laid over
// the content area; hides itself at the end so the live content shows.
class CrossFade : public QWidget {
    Q_OBJECT
public:
    explicit CrossFade(QWidget *parent);

    void start(const QPixmap &from, const QPixmap &to, const QColor &background, int durationMs);
    bool running() const { return m_animation.state() == QAbstractAnimation::Running; }
    // The picture faded to, while the fade runs.
    const QPixmap &target() const { return m_to; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_from;
    QPixmap m_to;
    QColor m_background;
    qreal m_t = 0.0;
    QVariantAnimation m_animation;
};

} // namespace corvane
