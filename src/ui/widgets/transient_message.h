#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace corvane {

class DeskButton;

// A short message floating at the bottom of the window (380 wide, raised fill, strong
// text). A new message replaces the one shown.
class TransientMessage : public QWidget {
    Q_OBJECT
public:
    // Shows text at the bottom of from's window for durationMs.
    static void show(QWidget *from, const QString &text, int durationMs);
    // The same with a button at its end (Undo): pressing it runs action and hides the message.
    static void show(QWidget *from, const QString &text, int durationMs, const QString &actionLabel,
                     std::function<void()> action);

    // The message widget of from's window while one is shown, else nullptr.
    static TransientMessage *visibleIn(QWidget *from);

    QString text() const { return m_text; }
    // The button of a message with an action, else nullptr.
    DeskButton *actionButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TransientMessage(QWidget *host);
    void _place();

    QString m_text;
    QTimer m_hideTimer;
    DeskButton *m_action = nullptr;
    std::function<void()> m_onAction;
};

} // namespace corvane
