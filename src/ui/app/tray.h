#pragma once
// The program in the desktop's tray: an icon that shows the server's state, its menu, and
// the message that a phone waits while the window is not in front.
#include <QIcon>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace corvane {

class WsServer;
struct WaitingPhone;

class Tray : public QObject {
    Q_OBJECT
public:
    // What the icon shows: its dot's colour follows this.
    enum class State { stopped, failed, running, playing, waiting };

    Tray(WsServer &server, QWidget &window, QObject *parent = nullptr);
    ~Tray() override;

    // Whether the desktop has a tray (and so whether the icon is shown).
    static bool available();
    void show();
    bool visible() const;

    State state() const { return m_state; }
    QString toolTip() const;
    QMenu *menu() const { return m_menu; }

    // A phone began to wait: said by the tray's message when the window is not in front,
    // else the desktop is asked to draw attention to the window. Returns what was said.
    QString tellWaiting(const WaitingPhone &phone);

signals:
    // The window in front, on its last page.
    void showRequested();
    // The window in front, on Connect (a phone waits).
    void showWaitingRequested();
    void quitRequested();
    // After each update from the server (tests).
    void updated();
    // The message that was shown (tests; the desktop may not show one).
    void told(const QString &title, const QString &text);

private:
    void _refresh();
    QIcon _iconFor(State state);

    WsServer &m_server;
    QWidget &m_window;
    QSystemTrayIcon *m_icon;
    QMenu *m_menu;
    QAction *m_show;
    QAction *m_players;
    QAction *m_startStop;
    QAction *m_quit;
    QMenu *m_playersMenu;
    State m_state = State::stopped;
    State m_iconState = State::stopped;
    QIcon m_icons[5]; // by state, drawn when first needed
    QString m_toolTip;
};

} // namespace corvane
