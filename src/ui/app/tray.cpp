/*
 * Keeps a tray icon, its tip and its menu in step with the server. The constructor builds the menu
 * and connects the changed signals of the setup, players and admission views to _refresh(), which
 * reads all three afresh and derives a single State from them. The start/stop entry acts on the
 * server directly, while the show, waiting and quit entries only emit signals for the host to
 * handle. tellWaiting() works apart from this path and chooses between silence, a tray message and
 * a taskbar alert. Server and window are held by reference, so both must stay alive while the tray
 * is in use.
 */
#include "tray.h"

#include "icons.h"
#include "palette.h"
#include "phone_trust.h"
#include "server_status.h"
#include "ws_server.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QWidget>

namespace corvane {

namespace {
constexpr int messageMs = 8000;

QColor stateColor(Tray::State state)
{
    switch (state) {
    case Tray::State::stopped: return palette::textMuted;
    case Tray::State::failed: return palette::danger;
    case Tray::State::running: return palette::accent;
    case Tray::State::playing: return palette::success;
    case Tray::State::waiting: return palette::warning;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new state lacks a colour.
    return palette::textMuted;
}

// The brand image with a dot in the state's colour at its lower right.
QIcon stateIcon(Tray::State state)
{
    QIcon icon;
    // One pixmap for each common tray size, so the small ones are drawn at their own size instead
    // of being scaled down from a large one.
    for (const int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, size, size), icons::brandImage());
        // The dot covers 46% of the side: at 16 pixels it is 7.36 wide and starts at 8.64, at 48
        // it is 22.08 wide. The outline grows with it, from 1 pixel at 16 to 3 at 48.
        const qreal d = size * 0.46;
        const QRectF dot(size - d, size - d, d, d);
        p.setPen(QPen(palette::background, std::max(1.0, size / 16.0)));
        p.setBrush(stateColor(state));
        p.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
        // Painting has to end before the pixmap is handed on, as the painter is still active on it
        // until then.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// "Player 1 · Anna’s phone", or the address when it has no name.
QString playerLine(const ConnectedPlayer &player, const QString &name)
{
    // The number goes in first and the free text last, so a name that contains "%1" is not taken
    // for a placeholder.
    return QStringLiteral("Player %1 · %2").arg(player.number()).arg(name.isEmpty() ? player.address() : name);
}
} // namespace

Tray::Tray(WsServer &server, QWidget &window, QObject *parent)
    : QObject(parent), m_server(server), m_window(window)
{
    m_icon = new QSystemTrayIcon(this);
    // Created without a parent, because a QMenu can only be owned by a widget and the tray is a
    // plain QObject; the destructor deletes it.
    m_menu = new QMenu;
    m_show = m_menu->addAction(QStringLiteral("Show Corvane"), this, &Tray::showRequested);
    m_menu->addSeparator();
    m_playersMenu = new QMenu(QStringLiteral("Players"), m_menu);
    m_players = m_menu->addMenu(m_playersMenu);
    // Added without a text: _refresh() sets "Start server" or "Stop server", and the click asks
    // the server again instead of relying on that text.
    m_startStop = m_menu->addAction(QString(), this, [this] {
        // Not awaited: the icon follows the server's notifications.
        if (m_server.running())
            m_server.stop();
        else
            m_server.start();
    });
    m_menu->addSeparator();
    m_quit = m_menu->addAction(QStringLiteral("Quit Corvane"), this, &Tray::quitRequested);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit showRequested();
    });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &Tray::showWaitingRequested);
    // The icon, its tip and its menu show the server's state, its players and the phones
    // waiting.
    connect(&m_server.setup(), &SetupView::changed, this, &Tray::_refresh);
    connect(&m_server.players(), &PlayersView::changed, this, &Tray::_refresh);
    connect(&m_server.admission(), &AdmissionView::changed, this, &Tray::_refresh);
    // The first pass fills in the icon, the tip and the texts, which are still empty here.
    _refresh();
}

// setContextMenu() does not take ownership of the menu. The players submenu is a child of it and
// goes with it.
Tray::~Tray() { delete m_menu; }

QIcon Tray::_iconFor(State state)
{
    // The state's number is the index, so m_icons needs as many entries as State has enumerators,
    // now five.
    QIcon &icon = m_icons[int(state)];
    if (icon.isNull())
        icon = stateIcon(state);
    return icon;
}

bool Tray::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void Tray::show()
{
    // Without a tray the icon stays hidden, and tellWaiting() then falls back to the taskbar
    // alert.
    if (available())
        m_icon->show();
}

bool Tray::visible() const { return m_icon->isVisible(); }

QString Tray::toolTip() const { return m_toolTip; }

void Tray::_refresh()
{
    const SetupView &setup = m_server.setup();
    const bool running = setup.running();
    const auto players = m_server.players().list();
    const auto waiting = m_server.admission().waitingPhones();
    const auto problem = startProblem(setup);

    // A waiting phone wins over everything else, even a stopped server or active players, since it
    // needs an answer from the user.
    if (!waiting.empty())
        m_state = State::waiting;
    else if (!running)
        m_state = problem ? State::failed : State::stopped;
    else
        m_state = players.empty() ? State::running : State::playing;

    QString line;
    if (!running)
        line = problem ? QStringLiteral("Couldn’t start: ") + problem->brief : QStringLiteral("Server stopped");
    else
        line = serverStatus(setup, m_server.players()).label;
    m_toolTip = QStringLiteral("Corvane Server — ") + line;
    if (!waiting.empty())
        m_toolTip += waiting.size() == 1 ? QStringLiteral("\n1 phone waiting to join")
                                         : QStringLiteral("\n%1 phones waiting to join").arg(waiting.size());
    m_icon->setToolTip(m_toolTip);
    // Drawn once per state, and handed over only when it changes.
    if (m_state != m_iconState || m_icon->icon().isNull()) {
        m_iconState = m_state;
        m_icon->setIcon(_iconFor(m_state));
    }

    // clear() deletes the actions this menu owns, so pointers to its entries do not survive a
    // refresh.
    m_playersMenu->clear();
    for (const PlayerPtr &player : players)
        m_playersMenu->addAction(playerLine(*player, m_server.players().names().nameOf(player->trustId())))->setEnabled(false);
    for (const WaitingPhone &phone : waiting)
        m_playersMenu->addAction(QStringLiteral("Waiting to join · %1").arg(phone.address), this,
                                 &Tray::showWaitingRequested);
    if (players.empty() && waiting.empty())
        m_playersMenu->addAction(running ? QStringLiteral("No phone connected") : QStringLiteral("Server stopped"))
            ->setEnabled(false);
    // Counts joined players only: two players and one waiting phone give "Players (2)" above three
    // entries.
    m_players->setText(players.empty() ? QStringLiteral("Players") : QStringLiteral("Players (%1)").arg(players.size()));
    m_startStop->setText(running ? QStringLiteral("Stop server") : QStringLiteral("Start server"));
    // Emitted last, so that a listener reads a state, tip and menu that agree with each other.
    emit updated();
}

QString Tray::tellWaiting(const WaitingPhone &phone)
{
    // A minimized window still counts as visible in Qt, hence the separate test. When the window
    // is in front, nothing is shown, told() is not emitted and the result is empty.
    if (m_window.isVisible() && !m_window.isMinimized() && m_window.isActiveWindow())
        return {};
    const QString title = QStringLiteral("A phone wants to join");
    const QString text = QStringLiteral("%1 at %2 — open Corvane to allow or deny it.")
                             .arg(phone.kind == PhoneKind::browser ? QStringLiteral("A phone’s browser")
                                                                   : QStringLiteral("The Corvane app"),
                                  phone.address);
    if (m_icon->isVisible() && QSystemTrayIcon::supportsMessages())
        m_icon->showMessage(title, text, _iconFor(State::waiting), messageMs);
    else
        QApplication::alert(&m_window); // the taskbar entry asks for attention
    emit told(title, text);
    return text;
}

} // namespace corvane
