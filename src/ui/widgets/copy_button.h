#pragma once

#include "focus_button.h"

#include <QTimer>
#include <QVariantAnimation>

namespace corvane {

// An icon button that copies its text: tooltip "Copy", after a press a check mark and
// "Copied" until a while (1500 ms unless set) after the last press.
class CopyButton : public FocusButton {
    Q_OBJECT
public:
    explicit CopyButton(const QString &text, QWidget *parent = nullptr);

    QString copyText() const { return m_text; }
    void setCopyText(const QString &text) { m_text = text; }
    bool copied() const { return m_copied; }
    // Whether the check mark is waiting to go back to the copy symbol.
    bool resetPending() const { return m_resetTimer.isActive(); }
    // How long the check mark stays after the last press; from the next press on.
    int resetMs() const { return m_resetTimer.interval(); }
    void setResetMs(int ms) { m_resetTimer.setInterval(ms); }

    QSize sizeHint() const override;

signals:
    void copiedChanged(bool copied);

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _press();
    void _setCopied(bool copied);

    QString m_text;
    bool m_copied = false;
    QTimer m_resetTimer; // a member: removing the button cancels it
    QVariantAnimation m_fade; // 0: copy symbol, 1: check mark
    qreal m_fadeValue = 0.0;
};

} // namespace corvane
