#include "desktop_shell.h"

#include "corvane_app.h"
#include "tray.h"
#include "ws_server.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

namespace corvane {

DesktopShell::DesktopShell(CorvaneApp &app, QObject *parent) : QObject(parent), m_app(app)
{
    QWidget &window = m_app.window();
    window.installEventFilter(this);
    connect(&m_app.screen(), &ServerScreen::phoneWaiting, this,
            [this](const WaitingPhone &phone) { tray().tellWaiting(phone); });
    // The icon comes once the server has started (or could not): it is not what the user
    // waits for at start, the window and the server are.
    connect(&m_app.server().setup(), &SetupView::changed, this, [this] {
        const SetupView &setup = m_app.server().setup();
        if (!m_tray && (setup.running() || setup.startFailures() > 0))
            QTimer::singleShot(0, this, [this] { tray(); });
    });
}

Tray &DesktopShell::tray()
{
    if (!m_tray) {
        m_tray = std::make_unique<Tray>(m_app.server(), m_app.window());
        connect(m_tray.get(), &Tray::showRequested, this, [this] { bringToFront(); });
        connect(m_tray.get(), &Tray::showWaitingRequested, this, [this] { bringToFront(true); });
        connect(m_tray.get(), &Tray::quitRequested, this, &DesktopShell::quitRequested);
        m_tray->show();
        m_app.settings().setTrayAvailable(m_tray->visible());
    }
    return *m_tray;
}

DesktopShell::~DesktopShell() = default;

void DesktopShell::start(bool inTray)
{
    QWidget &window = m_app.window();
    if (!inTray) {
        window.show();
        return;
    }
    m_app.screen().startServerNow();
    if (!tray().visible())
        window.showMinimized();
}

void DesktopShell::bringToFront(bool onConnect)
{
    QWidget &window = m_app.window();
    if (onConnect)
        m_app.screen().go(Page::connect);
    if (window.isMinimized())
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

bool DesktopShell::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == &m_app.window()) {
        // Kept in the tray: the window goes, the server and its phones stay.
        if (m_app.settings().keepInTray() && m_tray && m_tray->visible()) {
            event->ignore();
            m_app.window().hide();
            return true;
        }
        emit quitRequested();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace corvane
