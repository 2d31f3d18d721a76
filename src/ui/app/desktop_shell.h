#pragma once
// The window as a program beside the games: its tray icon, what closing the window does,
// coming to the front when asked, and telling of a phone that waits.
#include <QObject>

#include <memory>

namespace corvane {

class CorvaneApp;
class Tray;

class DesktopShell : public QObject {
    Q_OBJECT
public:
    explicit DesktopShell(CorvaneApp &app, QObject *parent = nullptr);
    ~DesktopShell() override;

    // Shows the window, or with inTray keeps it hidden behind the tray icon (started with
    // the session) and starts the server at once. Without a tray it starts minimised.
    void start(bool inTray);
    // The window in front, as it was; onConnect: on the Connect page.
    void bringToFront(bool onConnect = false);

    // The tray icon, made when first needed (after the first frame, at the latest).
    Tray &tray();

signals:
    // The program should end (the program connects QCoreApplication::quit; tests count it).
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CorvaneApp &m_app;
    std::unique_ptr<Tray> m_tray;
};

} // namespace corvane
