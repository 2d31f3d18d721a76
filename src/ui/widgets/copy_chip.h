#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

namespace corvane {

// A pill showing a text in the mono family with a copy symbol; a click copies the text
// and shows "Copied <text>" at the bottom of the window for 2 seconds.
class CopyChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit CopyChip(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void _animateFill(const QColor &to);

    QColor m_fill;
    QVariantAnimation m_fillAnimation;
};

} // namespace corvane
