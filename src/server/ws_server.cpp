#include "ws_server.h"

#include "address_ranking.h"
#include "discovery_broadcaster.h"
#include "http_head.h"
#include "keyboard_service.h"
#include "mouse_service.h"
#include "platform.h"
#include "system_tools.h"
#include "vigem_service.h"
#include "web_pages.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <chrono>

namespace corvane {

namespace {

constexpr int maxPlayers = 4;
constexpr qint64 maxPhoneMessage = 64 * 1024;
constexpr int slotSearchIntervalMs = 100;
constexpr int slotSearchTicks = 20;
// The close code a surplus phone gets when handshakes raced past the player limit.
constexpr auto closeCodeTryAgainLater = static_cast<QWebSocketProtocol::CloseCode>(1013);
constexpr std::chrono::milliseconds closeWait{2000};

// Resumes once the socket has disconnected, has been destroyed, or the time is up.
QCoro::Task<> waitUntilClosed(QPointer<QWebSocket> socket, std::chrono::milliseconds limit)
{
    if (!socket || socket->state() == QAbstractSocket::UnconnectedState)
        co_return;
    QTimer gate;
    gate.setSingleShot(true);
    QObject::connect(socket, &QWebSocket::disconnected, &gate, [&gate] { gate.start(0); });
    QObject::connect(socket, &QObject::destroyed, &gate, [&gate] { gate.start(0); });
    gate.start(limit);
    co_await qCoro(gate).waitForTimeout();
}

} // namespace

struct WsServer::Impl {
    WsServer *q;
    KeyMappingService &keyMapping;
    Options options;

    VigemService vigem;
    KeyboardService keyboard;
    MouseService mouse;
    DiscoveryBroadcaster *discovery;
    QWebSocketServer *handshaker;
    QTcpServer *listener = nullptr;
    std::vector<QPointer<QTcpSocket>> unsettled; // connections still sending their request head

    std::vector<PlayerPtr> playerList;
    PlayerPtr lastPlayer;
    bool running = false;
    bool starting = false;
    bool disposed = false;
    // Bumped by stop and dispose, so a start that was waiting gives up.
    quint64 generation = 0;
    QString ip;
    QStringList localIps;
    QString firewallStatus;
    std::optional<QString> installerPath;
    QString startError;
    std::shared_ptr<VigemPad> testPad;
    CorvaneState testState;
    CorvaneState lastState;
    QMetaObject::Connection settingsSubscription;

    Impl(WsServer *owner, KeyMappingService &mapping, Options opts)
        : q(owner),
          keyMapping(mapping),
          options(std::move(opts)),
          vigem(options.libraries.vigemClient),
          keyboard(options.libraries.user32),
          mouse(options.libraries.user32),
          discovery(new DiscoveryBroadcaster(options.beaconHost, options.beaconPort, owner)),
          handshaker(new QWebSocketServer(QStringLiteral("Corvane Server"), QWebSocketServer::NonSecureMode, owner))
    {
        if (options.systemDir.isEmpty())
            options.systemDir = defaultSystemDir();
        if (options.programDir.isEmpty() && QCoreApplication::instance())
            options.programDir = QCoreApplication::applicationDirPath();
        handshaker->setMaxPendingConnections(maxPlayers * 2);
        handshaker->setHandshakeTimeout(std::chrono::milliseconds(requestHeadTimeoutMs));
    }

    bool inList(const ConnectedPlayer *player) const
    {
        return std::any_of(playerList.begin(), playerList.end(),
                           [&](const PlayerPtr &p) { return p.get() == player; });
    }

    int _lowestFreeNumber() const
    {
        for (int n = 1;; ++n) {
            const bool taken = std::any_of(playerList.begin(), playerList.end(),
                                           [n](const PlayerPtr &p) { return p->m_number == n; });
            if (!taken)
                return n;
        }
    }

    // --- incoming connections -------------------------------------------------------

    void onIncoming()
    {
        while (listener && listener->hasPendingConnections()) {
            QTcpSocket *socket = listener->nextPendingConnection();
            socket->setParent(q);
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // The head must fit in this; a longer one is refused without buffering more.
            socket->setReadBufferSize(maxRequestHead + 1);
            unsettled.emplace_back(socket);
            auto *timeout = new QTimer(socket);
            timeout->setObjectName(QStringLiteral("requestHeadTimeout"));
            timeout->setSingleShot(true);
            QObject::connect(timeout, &QTimer::timeout, socket, [this, socket] { dropUnsettled(socket); });
            timeout->start(requestHeadTimeoutMs);
            QObject::connect(socket, &QTcpSocket::readyRead, q, [this, socket] { readHead(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, q, [this, socket] { dropUnsettled(socket); });
            if (socket->bytesAvailable() > 0)
                readHead(socket);
        }
    }

    void forgetUnsettled(QTcpSocket *socket)
    {
        std::erase_if(unsettled, [socket](const QPointer<QTcpSocket> &s) { return !s || s == socket; });
    }

    void dropUnsettled(QTcpSocket *socket)
    {
        forgetUnsettled(socket);
        socket->disconnect(q);
        socket->abort();
        socket->deleteLater();
    }

    void refuse(QTcpSocket *socket, int status) { answer(socket, emptyResponse(status)); }

    // Writes a whole response and closes once the client has it.
    void answer(QTcpSocket *socket, const QByteArray &response)
    {
        forgetUnsettled(socket);
        socket->disconnect(q);
        delete socket->findChild<QTimer *>(QStringLiteral("requestHeadTimeout"));
        // Read what was sent, so closing does not reset the connection before the
        // client has read the answer.
        socket->readAll();
        socket->write(response);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        QTimer::singleShot(requestHeadTimeoutMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
        socket->disconnectFromHost();
    }

    // _handleRequest: the 400 and 503 answers come before any handshake.
    void readHead(QTcpSocket *socket)
    {
        const QByteArray received = socket->peek(maxRequestHead + 1);
        switch (classifyRequestHead(received)) {
        case RequestHead::incomplete:
            return;
        case RequestHead::notUpgrade:
            if (auto page = answerPageRequest(received.left(received.indexOf("\r\n\r\n") + 4),
                                              {int(playerList.size()), maxPlayers})) {
                answer(socket, *page);
                return;
            }
            [[fallthrough]];
        case RequestHead::tooLarge:
            refuse(socket, 400);
            return;
        case RequestHead::upgrade:
            break;
        }
        if (playerList.size() >= maxPlayers) {
            refuse(socket, 503);
            return;
        }
        forgetUnsettled(socket);
        socket->disconnect(q);
        delete socket->findChild<QTimer *>(QStringLiteral("requestHeadTimeout"));
        socket->setReadBufferSize(0);
        handshaker->handleConnection(socket);
    }

    void onHandshakeDone()
    {
        while (handshaker->hasPendingConnections()) {
            QWebSocket *socket = handshaker->nextPendingConnection();
            socket->setParent(q);
            if (!running || playerList.size() >= maxPlayers) {
                // Handshakes raced past the limit (or the server is stopping): the
                // player list never grows beyond four.
                QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
                socket->close(closeCodeTryAgainLater, QStringLiteral("server full"));
                QTimer::singleShot(closeWait, socket, [socket] { socket->abort(); socket->deleteLater(); });
                continue;
            }
            accept(socket);
        }
    }

    void accept(QWebSocket *socket)
    {
        socket->setMaxAllowedIncomingFrameSize(maxPhoneMessage);
        socket->setMaxAllowedIncomingMessageSize(maxPhoneMessage);
        const QHostAddress peer = socket->peerAddress();
        PlayerPtr player(new ConnectedPlayer());
        player->m_address = peer.isNull() ? QStringLiteral("unknown") : peer.toString();
        player->m_socket = socket;
        player->m_number = _lowestFreeNumber();
        playerList.push_back(player);
        _attachPad(player);
        emit q->changed();

        std::weak_ptr<ConnectedPlayer> weak = player;
        auto gone = [this, weak] {
            if (auto p = weak.lock())
                _onPlayerGone(p);
        };
        player->m_subscription = {
            QObject::connect(socket, &QWebSocket::textMessageReceived, q,
                             [this, weak](const QString &text) {
                                 if (auto p = weak.lock())
                                     routeFrame(p, text);
                             }),
            QObject::connect(socket, &QWebSocket::disconnected, q, gone),
            QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), q, gone),
        };
        // The socket may have ended while the player was being set up.
        if (socket->state() != QAbstractSocket::ConnectedState)
            _onPlayerGone(player);
    }

    static void cancelSlotSearch(ConnectedPlayer &player)
    {
        if (player.m_slotSearch) {
            player.m_slotSearch->stop();
            player.m_slotSearch->deleteLater();
        }
    }

    static void cancelSubscription(ConnectedPlayer &player)
    {
        for (const auto &connection : player.m_subscription)
            QObject::disconnect(connection);
        player.m_subscription.clear();
        cancelSlotSearch(player);
    }

    // --- players --------------------------------------------------------------------

    void _attachPad(const PlayerPtr &player)
    {
        if (player->m_pad)
            return;
        player->m_pad = vigem.addPad();
        _sendPlayerNumber(*player);
        if (!player->m_pad)
            return;
        auto *timer = new QTimer(q);
        timer->setInterval(slotSearchIntervalMs);
        player->m_slotSearch = timer;
        std::weak_ptr<ConnectedPlayer> weak = player;
        std::weak_ptr<VigemPad> pad = player->m_pad;
        QObject::connect(timer, &QTimer::timeout, timer, [this, weak, pad, timer, attempts = 0]() mutable {
            auto p = weak.lock();
            const bool present = p && inList(p.get());
            const auto padNow = pad.lock();
            const std::optional<unsigned> slot =
                present && padNow ? vigem.userIndex(padNow) : std::optional<unsigned>();
            if (!slot) {
                if (++attempts < slotSearchTicks && present)
                    return;
                timer->stop();
                timer->deleteLater();
                return;
            }
            timer->stop();
            timer->deleteLater();
            const int wanted = static_cast<int>(*slot) + 1;
            if (wanted > maxPlayers || wanted == p->m_number)
                return;
            const bool taken = std::any_of(playerList.begin(), playerList.end(),
                                           [&](const PlayerPtr &o) { return o != p && o->m_number == wanted; });
            if (taken)
                return;
            p->m_number = wanted;
            _sendPlayerNumber(*p);
            emit q->changed();
        });
        timer->start();
    }

    static void _sendPlayerNumber(ConnectedPlayer &player)
    {
        if (player.m_socket)
            player.m_socket->sendTextMessage(QString::fromStdString(playerNumberMessage(player.m_number)));
    }

    void routeFrame(const PlayerPtr &player, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        const PhoneMessage message = decodePhoneMessage(std::string_view(utf8.constData(), utf8.size()));
        if (const auto *delta = std::get_if<MouseDelta>(&message)) {
            if (delta->ld)
                player->m_leftHeld = *delta->ld;
            if (delta->rd)
                player->m_rightHeld = *delta->rd;
            mouse.handle(*delta);
        } else if (const auto *state = std::get_if<CorvaneState>(&message)) {
            _applyPlayer(player, *state);
        }
        // Anything else was not a usable message: dropped, the connection stays.
    }

    void _applyPlayer(const PlayerPtr &player, const CorvaneState &state)
    {
        player->m_state = state;
        if (player->m_pad && keyMapping.mode() != OutputMode::keyboard)
            vigem.update(player->m_pad, state);
        _syncKeys();
        lastPlayer = player;
        setLastState(state);
    }

    void setLastState(const CorvaneState &state)
    {
        lastState = state;
        emit q->lastStateChanged(lastState);
    }

    void _syncKeys()
    {
        std::vector<const KeyDef *> wanted;
        if (keyMapping.mode() != OutputMode::controller) {
            auto add = [&](const CorvaneState &state) {
                for (const KeyDef *key : keyMapping.keysFor(state))
                    if (std::find(wanted.begin(), wanted.end(), key) == wanted.end())
                        wanted.push_back(key);
            };
            for (const PlayerPtr &player : playerList)
                add(player->m_state);
            add(testState);
        }
        keyboard.sync(wanted);
    }

    // Undoes the mouse buttons only this phone holds; the mouse itself is shared.
    void releaseMouseOf(const ConnectedPlayer &player)
    {
        auto othersHold = [&](bool ConnectedPlayer::*held) {
            return std::any_of(playerList.begin(), playerList.end(),
                               [&](const PlayerPtr &p) { return p.get() != &player && (*p).*held; });
        };
        if (player.m_leftHeld && !othersHold(&ConnectedPlayer::m_leftHeld) && mouse.leftHeld())
            mouse.leftUp();
        if (player.m_rightHeld && !othersHold(&ConnectedPlayer::m_rightHeld) && mouse.rightHeld())
            mouse.rightUp();
    }

    void _onPlayerGone(const PlayerPtr &player)
    {
        const auto it = std::find(playerList.begin(), playerList.end(), player);
        if (it == playerList.end())
            return;
        playerList.erase(it);
        cancelSubscription(*player);
        if (auto pad = std::exchange(player->m_pad, nullptr))
            vigem.removePad(pad);
        releaseMouseOf(*player);
        player->m_leftHeld = player->m_rightHeld = false;
        _syncKeys();
        if (lastPlayer == player) {
            lastPlayer.reset();
            setLastState(CorvaneState{});
        }
        if (QWebSocket *socket = player->m_socket) {
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->abort();
            socket->deleteLater();
        }
        emit q->changed();
    }

    void _onOutputSettingsChanged()
    {
        keyboard.releaseAll();
        if (!running)
            return;
        for (const PlayerPtr &player : playerList)
            if (player->m_pad)
                vigem.update(player->m_pad, CorvaneState{});
        if (testPad)
            vigem.update(testPad, CorvaneState{});
    }

    // --- shutting down --------------------------------------------------------------

    void closeListener()
    {
        if (listener) {
            listener->close();
            delete listener;
            listener = nullptr;
        }
        for (const QPointer<QTcpSocket> &socket : std::exchange(unsettled, {}))
            if (socket) {
                socket->disconnect(q);
                socket->abort();
                socket->deleteLater();
            }
    }

    void releaseOutputs()
    {
        vigem.dispose();
        mouse.dispose();
        keyboard.dispose();
        discovery->stop();
    }

    // Everything released before this returns: no key, button or pad is left behind.
    void teardownNow()
    {
        ++generation;
        for (const PlayerPtr &player : std::exchange(playerList, {})) {
            cancelSubscription(*player);
            player->m_pad.reset();
            if (QWebSocket *socket = player->m_socket) {
                socket->close(QWebSocketProtocol::CloseCodeGoingAway);
                socket->flush();
                socket->deleteLater();
            }
        }
        lastPlayer.reset();
        testPad.reset();
        testState = CorvaneState{};
        lastState = CorvaneState{};
        closeListener();
        releaseOutputs();
        running = false;
        starting = false;
    }
};

// ---------------------------------------------------------------------------------------

WsServer::WsServer(KeyMappingService &keyMapping, Options options, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(this, keyMapping, std::move(options)))
{
    connect(d->handshaker, &QWebSocketServer::newConnection, this, [this] { d->onHandshakeDone(); });
    d->settingsSubscription = connect(&keyMapping, &KeyMappingService::changed, this,
                                      [this] { d->_onOutputSettingsChanged(); });
}

WsServer::~WsServer()
{
    disconnect(d->settingsSubscription);
    d->teardownNow();
    // WebSockets before the TCP sockets they were made from (both are children here).
    qDeleteAll(findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly));
}

QCoro::Task<> WsServer::start()
{
    if (d->running || d->starting || d->disposed)
        co_return;
    d->starting = true;
    d->startError.clear();
    const quint64 generation = d->generation;
    QPointer<WsServer> alive(this);
    auto abandoned = [&] { return !alive || d->generation != generation; };

    d->localIps = _listLocalIps();
    d->ip = d->localIps.isEmpty() ? QStringLiteral("(unknown)") : d->localIps.first();
    d->installerPath = _findInstaller(d->options.programDir);

    const FirewallAnswer firewall = co_await _tryAddFirewallRule(d->options.systemDir);
    if (abandoned())
        co_return;
    d->firewallStatus = firewall.status;
    if (firewall.ruleWasMissing)
        emit changed();

    d->vigem.initialize();
    d->mouse.initialize();
    d->keyboard.initialize();
    co_await d->discovery->start();
    if (abandoned())
        co_return;
    emit changed();

    auto *listener = new QTcpServer(this);
    if (!listener->listen(QHostAddress::AnyIPv4, d->options.port)) {
        const QString port = QString::number(d->options.port);
        d->startError = listener->serverError() == QAbstractSocket::AddressInUseError
                            ? QStringLiteral("port %1 is already in use").arg(port)
                            : QStringLiteral("port %1 could not be opened: %2").arg(port, listener->errorString());
        delete listener;
        d->releaseOutputs();
        d->starting = false;
        emit changed();
        co_return;
    }
    d->listener = listener;
    connect(listener, &QTcpServer::newConnection, this, [this] { d->onIncoming(); });
    d->running = true;
    d->starting = false;
    emit changed();
}

QCoro::Task<> WsServer::stop()
{
    ++d->generation;
    d->starting = false;
    // No new phone is let in while the others are being closed.
    d->running = false;
    QPointer<WsServer> alive(this);

    const std::vector<PlayerPtr> snapshot = d->playerList;
    for (const PlayerPtr &player : snapshot) {
        Impl::cancelSubscription(*player);
        QPointer<QWebSocket> socket = player->m_socket;
        if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
            co_await waitUntilClosed(socket, closeWait);
            if (!alive)
                co_return;
        }
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
    }
    for (const PlayerPtr &player : std::exchange(d->playerList, {})) {
        Impl::cancelSubscription(*player);
        player->m_pad.reset();
    }
    d->lastPlayer.reset();
    d->testPad.reset();
    d->testState = CorvaneState{};
    d->setLastState(CorvaneState{});
    d->closeListener();
    d->releaseOutputs();
    emit changed();
}

void WsServer::dispose()
{
    if (d->disposed)
        return;
    d->disposed = true;
    disconnect(d->settingsSubscription);
    d->teardownNow();
    // Nobody is told any more: the pages are going away with the application.
    disconnect(this, nullptr, nullptr, nullptr);
}

QCoro::Task<> WsServer::disconnectPlayer(PlayerPtr player)
{
    if (!player)
        co_return;
    QPointer<WsServer> alive(this);
    QPointer<QWebSocket> socket = player->m_socket;
    if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
        socket->close();
        co_await waitUntilClosed(socket, closeWait);
        if (!alive)
            co_return;
    }
    d->_onPlayerGone(player);
}

void WsServer::testUpdate(const CorvaneState &state)
{
    if (!d->running)
        return;
    if (!d->testPad)
        d->testPad = d->vigem.addPad();
    d->testState = state;
    if (d->testPad && d->keyMapping.mode() != OutputMode::keyboard)
        d->vigem.update(d->testPad, state);
    d->_syncKeys();
}

void WsServer::releaseTestPad()
{
    // Also without a pad: the keys the test controller holds must not stay down.
    auto pad = std::exchange(d->testPad, nullptr);
    d->testState = CorvaneState{};
    if (pad)
        d->vigem.removePad(pad);
    d->_syncKeys();
}

QCoro::Task<bool> WsServer::installDriver()
{
    if (!d->installerPath)
        co_return false;
    QPointer<WsServer> alive(this);
    const QString powershell =
        systemProgram(d->options.systemDir, QStringLiteral("WindowsPowerShell/v1.0/powershell"));
    // The installer asks for elevation and may take minutes: no time limit.
    QStringList arguments;
    arguments << QStringLiteral("-Command") << installerCommand(*d->installerPath);
    const ProgramResult result = co_await runProgram(powershell, arguments, -1);
    if (!alive || !result.ran || result.exitCode != 0)
        co_return false;

    d->testPad.reset();
    const bool available = d->vigem.reinitialize();
    // Re-initialising removed every virtual controller, so the players' old pads are gone.
    for (const PlayerPtr &player : d->playerList) {
        Impl::cancelSlotSearch(*player);
        player->m_pad.reset();
    }
    if (available) {
        const std::vector<PlayerPtr> players = d->playerList;
        for (const PlayerPtr &player : players)
            d->_attachPad(player);
    }
    emit changed();
    co_return available;
}

std::vector<PlayerPtr> WsServer::players() const
{
    std::vector<PlayerPtr> sorted = d->playerList;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PlayerPtr &a, const PlayerPtr &b) { return a->m_number < b->m_number; });
    return sorted;
}

bool WsServer::connected() const { return !d->playerList.empty(); }
bool WsServer::vigemAvailable() const { return d->vigem.available(); }
bool WsServer::driverMissing() const { return d->vigem.driverMissing(); }
QStringList WsServer::allIps() const { return d->localIps; }
bool WsServer::running() const { return d->running; }
QString WsServer::ip() const { return d->ip; }
QString WsServer::firewallStatus() const { return d->firewallStatus; }
std::optional<QString> WsServer::installerPath() const { return d->installerPath; }
const CorvaneState &WsServer::lastState() const { return d->lastState; }
quint16 WsServer::port() const { return d->listener ? d->listener->serverPort() : 0; }
QString WsServer::startError() const { return d->startError; }

} // namespace corvane
