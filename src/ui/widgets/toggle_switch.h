#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace corvane {

// An on/off switch: a rounded track (accent when on) with a round knob that slides
// across when toggled. Checkable; toggled() tells the change, clicks and Space flip it.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    qreal m_position = 0; // 0 off … 1 on, animated
    QVariantAnimation m_slide;
};

} // namespace corvane
