#include "ws_server.h"

#include "attempt_limiter.h"
#include "discovery_broadcaster.h"
#include "input_router.h"
#include "keyboard_service.h"
#include "mouse_service.h"
#include "player_liveness.h"
#include "player_roster.h"
#include "rumble_relay.h"
#include "secure_lane.h"
#include "server_gate.h"
#include "server_platform.h"
#include "setup_checks.h"
#include "vigem_service.h"
#include "web_pages.h"
#include "ws_connection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <limits>

namespace corvane {

namespace {

// Resumes once the connection has ended, has been destroyed, or the time is up.
QCoro::Task<> waitUntilClosed(QPointer<WsConnection> socket, std::chrono::milliseconds limit)
{
    if (!socket || !socket->isConnected())
        co_return;
    QTimer gate;
    gate.setSingleShot(true);
    QObject::connect(socket, &WsConnection::disconnected, &gate, [&gate] { gate.start(0); });
    QObject::connect(socket, &QObject::destroyed, &gate, [&gate] { gate.start(0); });
    gate.start(limit);
    co_await qCoro(gate).waitForTimeout();
}

} // namespace

// What start, stop, dispose and installDriver may do depends on this, and on nothing else.
enum class Phase { stopped, starting, running, stopping };

struct WsServer::Impl {
    WsServer *q;
    KeyMappingService &keyMapping;
    Options options;

    VigemService vigem;
    KeyboardService keyboard;
    MouseService mouse;
    DiscoveryBroadcaster *discovery;
    PlayerRoster roster;
    PlayerLiveness liveness;
    InputRouter router;
    RumbleRelay rumble;
    Rumble testRumble;
    PhoneTrust trust;
    PhoneNames names;
    AttemptLimiter limiter;
    PhoneApproval approval;
    ServerGate *gate;
    SecureLane secure;

    // Each player's connection, and the server's subscriptions to it: its frames and its
    // end. Cancelled when the player goes or the server stops.
    struct Connection {
        PlayerPtr player;
        QPointer<WsConnection> socket;
        std::vector<QMetaObject::Connection> subscription;
    };
    std::vector<Connection> connections;

    Phase phase = Phase::stopped;
    // Starts that wait for the stop under way to end; each is woken once, on a later turn.
    std::vector<QPointer<QTimer>> stopWaiters;
    bool disposed = false;
    // Bumped by stop and dispose, so a start that was waiting gives up.
    quint64 generation = 0;
    QString ip;
    QStringList localIps;
    FirewallStatus firewallStatus = FirewallStatus::unchecked;
    bool packagedRule = false; // the package's uinput rule was in place at the last start
    std::optional<QString> installerPath;
    QString startError;
    bool startPortTaken = false;
    int startFailures = 0;
    quint16 boundPort = 0; // of the last start that got its port
    QMetaObject::Connection settingsSubscription;

    Impl(WsServer *owner, KeyMappingService &mapping, Options opts)
        : q(owner),
          keyMapping(mapping),
          options(std::move(opts)),
          vigem(makePadOutput(options.libraries)),
          keyboard(makeKeyOutput(options.libraries)),
          mouse(makeMouseOutput(options.libraries)),
          discovery(new DiscoveryBroadcaster(options.beaconHost, options.beaconPort, options.beaconInterval, owner)),
          roster(vigem, {options.slotSearchInterval, options.slotSearchTicks}),
          liveness({options.pingInterval, options.silenceLimit, options.maxQueuedBytes}),
          router(keyMapping, vigem, keyboard, mouse, roster),
          trust(options.settingsStore),
          names(options.settingsStore),
          limiter({options.attemptBurst, options.attemptRefill, options.wrongKeyCost}),
          approval(trust, limiter,
                   {options.maxWaiting, options.maxWaitingPerAddress, options.answerWait, options.helloWait,
                    options.denyHold}),
          gate(new ServerGate({options.requestHeadTimeout, options.closeWait, options.acceptPause,
                               options.maxUnsettled, options.maxUnsettledPerAddress},
                              [this](const ServerGate::Upgrade &upgrade) { return roomFor(upgrade); },
                              [this](const QByteArray &head, const QByteArray &authority, bool secure) {
                                  if (roster.full() && isStatusRequest(head))
                                      emit q->phoneRefused();
                                  return answerPageRequest(
                                      head, {int(roster.list().size()), maxPlayers, authority, secure});
                              },
                              owner)),
          secure(options.certificateDir, options.settingsStore)
    {
        vigem.setRumbleHandler([this](const std::shared_ptr<VirtualPad> &pad, const Rumble &r) { padRumbled(pad, r); });
        if (options.systemDir.isEmpty())
            options.systemDir = defaultSystemDir();
        if (options.programDir.isEmpty() && QCoreApplication::instance())
            options.programDir = QCoreApplication::applicationDirPath();
        if (!options.packagedUinputRule)
            options.packagedUinputRule = packagedUinputRulePath();
        trust.load();
        for (const auto &[from, to] : trust.movedIds())
            names.rename(from, to); // kept by the secret of earlier versions, now by a chain
        approval.setAsking(asking());
        approval.setPlayingCheck([this](const PhoneIdentity &who) {
            for (const PlayerPtr &player : roster.list())
                if (player->kind() == who.kind && player->trustId() == who.trustId())
                    return player->number();
            return 0;
        });
    }

    // A game's rumble goes to the phone whose controller it is, or to the Test page.
    void padRumbled(const std::shared_ptr<VirtualPad> &pad, const Rumble &r)
    {
        if (pad == router.testPad()) {
            setTestRumble(r);
            return;
        }
        if (const PlayerPtr player = roster.playerWithPad(pad))
            rumble.gameRumble(player, r);
    }

    void setPhase(Phase next)
    {
        const bool stopEnded = phase == Phase::stopping && next != Phase::stopping;
        phase = next;
        if (stopEnded)
            for (const QPointer<QTimer> &waiter : std::exchange(stopWaiters, {}))
                if (waiter)
                    waiter->start(0);
    }

    // Resumes once the stop under way has ended: finished, or cut short by dispose or the
    // server's end.
    QCoro::Task<> stopEnded()
    {
        // The timer lives in this frame, so it fires even when the server is gone. It runs
        // (an awaited timer must) at the longest interval until the stop's end restarts it
        // at 0; were it ever to run out, the caller only looks at the phase once more.
        QTimer gate;
        gate.setSingleShot(true);
        gate.start(std::numeric_limits<int>::max());
        stopWaiters.push_back(&gate);
        co_await qCoro(gate).waitForTimeout();
    }

    QPointer<WsConnection> socketOf(const ConnectedPlayer &player) const
    {
        for (const Connection &c : connections)
            if (c.player.get() == &player)
                return c.socket;
        return nullptr;
    }

    // The player's connection is no longer listened to; its socket, if it still has one.
    QPointer<WsConnection> dropConnection(const ConnectedPlayer &player)
    {
        const auto it = std::find_if(connections.begin(), connections.end(),
                                     [&](const Connection &c) { return c.player.get() == &player; });
        if (it == connections.end())
            return nullptr;
        for (const auto &subscription : it->subscription)
            QObject::disconnect(subscription);
        QPointer<WsConnection> socket = it->socket;
        connections.erase(it);
        return socket;
    }

    // Every connection dropped at once (stop, dispose), in the order the players joined.
    std::vector<QPointer<WsConnection>> dropConnections()
    {
        std::vector<QPointer<WsConnection>> sockets;
        for (Connection &c : connections) {
            for (const auto &subscription : c.subscription)
                QObject::disconnect(subscription);
            sockets.push_back(c.socket);
        }
        connections.clear();
        return sockets;
    }

    void setTestRumble(const Rumble &r)
    {
        if (testRumble == r)
            return;
        testRumble = r;
        emit q->testRumbleChanged(r);
    }

    bool asking() const
    {
        switch (options.approval) {
        case Approval::ask: return true;
        case Approval::dontAsk: return false;
        case Approval::fromSettings: break;
        }
        return trust.askFirst();
    }

    // At the gate: 0 to let an upgrade in, or the status that refuses it.
    int roomFor(const ServerGate::Upgrade &upgrade)
    {
        if (phase != Phase::running)
            return 503;
        if (!limiter.take(upgrade.peer))
            return 429;
        // Waiting places are not asked for here: a page shows who it is after its
        // handshake, and only a stranger ever takes one.
        if (roster.full())
            return 503;
        return 0;
    }

    // Turned away after its handshake: told why in the close, and let go.
    static void turnAway(WsConnection *socket, std::uint16_t code, std::string_view reason)
    {
        socket->close(code, reason);
        socket->flush();
        socket->dispose();
    }

    void accept(WsConnection *socket, const PhoneIdentity &who, const std::string &firstMessage)
    {
        if (phase != Phase::running) {
            turnAway(socket, ws::close_code::goingAway, {});
            return;
        }
        // Allowed while the four places were taken: the page says the server is full and
        // tries again; remembered now, it joins once a place is free.
        if (roster.full()) {
            turnAway(socket, ws::close_code::tryAgainLater, "full");
            return;
        }
        auto link = std::make_shared<PlayerLink>(); // measured, and written, by the liveness check
        PlayerPtr player = roster.add(socket, who, link);
        liveness.watch(player, socket, std::move(link));
        rumble.add(player.get(), socket);

        std::weak_ptr<ConnectedPlayer> weak = player;
        connections.push_back(
            {player,
             socket,
             {
                 QObject::connect(socket, &WsConnection::textMessage, q,
                                  [this, weak](std::string_view text) {
                                      if (auto p = weak.lock())
                                          router.routeFrame(p, text);
                                  }),
                 QObject::connect(socket, &WsConnection::disconnected, q,
                                  [this, weak] {
                                      if (auto p = weak.lock())
                                          _onPlayerGone(p);
                                  }),
             }});
        emit q->changed();
        // Reading begins now; the socket may also have ended while the player was set up.
        socket->start();
        if (!firstMessage.empty() && roster.contains(player.get()))
            router.routeFrame(player, firstMessage);
    }

    // Ends a phone's connection from this side and lets go of all it held at once.
    void letGo(const PlayerPtr &player, std::uint16_t code)
    {
        if (WsConnection *socket = socketOf(*player)) {
            socket->close(code);
            socket->flush();
        }
        _onPlayerGone(player);
    }

    void _onPlayerGone(const PlayerPtr &player)
    {
        if (!roster.remove(player))
            return;
        const QPointer<WsConnection> socket = dropConnection(*player);
        liveness.forget(player.get());
        rumble.forget(player.get());
        router.playerGone(player);
        if (socket)
            socket->dispose();
        emit q->changed();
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
        approval.clear();
        roster.takeAll();
        liveness.forgetAll();
        for (const QPointer<WsConnection> &socket : dropConnections()) {
            if (socket) {
                socket->close(ws::close_code::goingAway);
                socket->flush();
                socket->deleteLater();
            }
        }
        rumble.forgetAll();
        router.reset(false);
        setTestRumble({});
        gate->close();
        releaseOutputs();
        setPhase(Phase::stopped);
    }
};

// ---------------------------------------------------------------------------------------

WsServer::WsServer(KeyMappingService &keyMapping, Options options, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(this, keyMapping, std::move(options)))
{
    connect(d->gate, &ServerGate::admitted, this, [this](WsConnection *socket, bool origin) {
        socket->setParent(this);
        d->approval.arrive(socket, origin ? PhoneKind::browser : PhoneKind::app);
    });
    connect(&d->approval, &PhoneApproval::joined, this,
            [this](WsConnection *socket, const PhoneIdentity &who, const std::string &firstMessage) {
                d->accept(socket, who, firstMessage);
            });
    connect(&d->approval, &PhoneApproval::changed, this, &WsServer::changed);
    connect(&d->approval, &PhoneApproval::claimed, this,
            [this](int number, const PhoneIdentity &) { emit identityClaimed(number); });
    connect(&d->names, &PhoneNames::changed, this, &WsServer::changed);
    connect(&d->roster, &PlayerRoster::numberMoved, this, &WsServer::changed);
    connect(&d->liveness, &PlayerLiveness::linkChanged, this, &WsServer::linkChanged);
    connect(d->gate, &ServerGate::refusedForRoom, this, [this] {
        if (d->roster.full())
            emit phoneRefused();
    });
    connect(&d->liveness, &PlayerLiveness::lost, this,
            [this](const PlayerPtr &player) { d->letGo(player, ws::close_code::goingAway); });
    connect(&d->router, &InputRouter::lastStateChanged, this, &WsServer::lastStateChanged);
    d->settingsSubscription = connect(&keyMapping, &KeyMappingService::changed, this, [this] {
        d->router._onOutputSettingsChanged(d->phase == Phase::running);
    });
}

WsServer::~WsServer()
{
    disconnect(d->settingsSubscription);
    d->teardownNow();
    qDeleteAll(findChildren<WsConnection *>(Qt::FindDirectChildrenOnly));
    delete d->gate;
}

QCoro::Task<> WsServer::start()
{
    QPointer<WsServer> alive(this);
    // A start asked for while a stop is under way begins once that stop has finished.
    while (alive && !d->disposed && d->phase == Phase::stopping)
        co_await d->stopEnded();
    if (!alive || d->disposed || d->phase != Phase::stopped)
        co_return;
    d->setPhase(Phase::starting);
    d->startError.clear();
    d->startPortTaken = false;
    const quint64 generation = d->generation;
    auto abandoned = [&] { return !alive || d->generation != generation; };

    // The listener is bound first, taking no phone yet: the port it got (the one asked for,
    // or any free one for port 0) is the one the firewall rule, the beacon and every text
    // name. A port that cannot be had ends the start before anything else is set up.
    if (!d->gate->listen(d->options.port, &d->startError)) {
        d->startPortTaken = d->gate->lastListenInUse();
        ++d->startFailures;
        d->setPhase(Phase::stopped);
        emit changed();
        co_return;
    }
    d->boundPort = d->gate->port();

    const SetupReport setup = co_await runSetupChecks(d->options.systemDir, d->options.programDir, d->boundPort);
    if (abandoned())
        co_return;
    d->localIps = setup.localIps;
    d->ip = setup.ip;
    d->installerPath = setup.installerPath;
    d->firewallStatus = setup.firewall.status;
    d->packagedRule = !d->options.packagedUinputRule->isEmpty() && QFileInfo::exists(*d->options.packagedUinputRule);
    if (setup.firewall.ruleWasMissing)
        emit changed();
    if (d->options.secureLane)
        d->secure.prepare(d->localIps);
    d->gate->setSecureLane(d->options.secureLane ? d->secure.configuration() : QSslConfiguration());

    d->vigem.initialize();
    d->mouse.initialize();
    d->keyboard.initialize();
    co_await d->discovery->start(d->boundPort);
    if (abandoned())
        co_return;
    emit changed();

    d->gate->startAccepting();
    d->setPhase(Phase::running);
    emit changed();
}

QCoro::Task<> WsServer::stop()
{
    if (d->phase == Phase::stopping)
        co_return; // the stop under way does it all
    const quint64 generation = ++d->generation;
    // No new phone is let in while the others are being closed.
    d->setPhase(Phase::stopping);
    QPointer<WsServer> alive(this);
    auto abandoned = [&] { return !alive || d->generation != generation; };

    // Everything the phones hold is let go first, at once: keys, mouse buttons and
    // controllers. Closing their connections may take its time after that.
    d->approval.clear();
    d->roster.unplugAll();
    d->roster.takeAll();
    d->liveness.forgetAll();
    d->rumble.forgetAll();
    const std::vector<QPointer<WsConnection>> sockets = d->dropConnections(); // no frame of theirs is routed now
    d->router.releaseAll();

    // All closed together, so a phone that never answers costs one wait, not one each.
    std::vector<QPointer<WsConnection>> closing;
    for (const QPointer<WsConnection> &socket : sockets) {
        if (!socket)
            continue;
        if (socket->isConnected()) {
            socket->close(ws::close_code::goingAway);
            socket->flush();
        }
        closing.push_back(socket);
    }
    for (const QPointer<WsConnection> &socket : closing) {
        co_await waitUntilClosed(socket, d->options.closeWait);
        if (abandoned())
            co_return;
    }
    for (const QPointer<WsConnection> &socket : closing)
        if (socket)
            socket->dispose();
    d->router.reset(false);
    d->gate->close();
    d->releaseOutputs();
    d->setPhase(Phase::stopped);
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
    // With approval on, a phone sent away must be allowed again to come back.
    if (d->approval.asking() && d->roster.contains(player.get()))
        d->approval.sendAway(player->identity());
    QPointer<WsConnection> socket = d->socketOf(*player);
    if (socket && socket->isConnected()) {
        socket->close();
        co_await waitUntilClosed(socket, d->options.closeWait);
        if (!alive)
            co_return;
    }
    d->_onPlayerGone(player);
}

void WsServer::testUpdate(const CorvaneState &state)
{
    if (d->phase != Phase::running)
        return;
    d->router.testUpdate(state);
}

void WsServer::releaseTestPad()
{
    d->router.releaseTestPad();
    d->setTestRumble({});
}

void WsServer::buzz(const PlayerPtr &player)
{
    if (player && d->roster.contains(player.get()))
        d->rumble.buzz(player);
}

QCoro::Task<bool> WsServer::installDriver()
{
    if (!d->installerPath || d->phase != Phase::running)
        co_return false;
    QPointer<WsServer> alive(this);
    const quint64 generation = d->generation;
    const bool installed = co_await runDriverInstaller(d->options.systemDir, *d->installerPath);
    // A stop (or a stop and a new start) while the installer ran: this run no longer
    // owns the bridge; the next start initialises it.
    if (!alive || !installed || d->generation != generation || d->phase != Phase::running)
        co_return false;

    d->router.forgetTestPad();
    d->setTestRumble({});
    const bool available = d->vigem.reinitialize();
    // Re-initialising removed every virtual controller, so the players' old pads are gone.
    d->roster.forgetPads();
    if (available) {
        const std::vector<PlayerPtr> players = d->roster.list();
        for (const PlayerPtr &player : players)
            d->roster._attachPad(player);
    }
    emit changed();
    co_return available;
}

std::vector<PlayerPtr> WsServer::players() const
{
    std::vector<PlayerPtr> sorted = d->roster.list();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PlayerPtr &a, const PlayerPtr &b) { return a->number() < b->number(); });
    return sorted;
}

bool WsServer::connected() const { return !d->roster.list().empty(); }
bool WsServer::vigemAvailable() const { return d->vigem.available(); }
bool WsServer::driverMissing() const { return d->vigem.driverMissing(); }
OutputSystem WsServer::outputSystem() const { return d->vigem.system(); }
QStringList WsServer::allIps() const { return d->localIps; }
bool WsServer::running() const { return d->phase == Phase::running; }
QString WsServer::ip() const { return d->ip; }
FirewallStatus WsServer::firewallStatus() const { return d->firewallStatus; }
std::optional<QString> WsServer::installerPath() const { return d->installerPath; }
const CorvaneState &WsServer::lastState() const { return d->router.lastState(); }
quint16 WsServer::port() const
{
    if (d->gate->listening())
        return d->gate->port();
    return d->boundPort ? d->boundPort : d->options.port;
}
QString WsServer::startError() const { return d->startError; }
PhoneNames &WsServer::phoneNames() const { return d->names; }

bool WsServer::startPortTaken() const { return d->startPortTaken; }
int WsServer::startFailures() const { return d->startFailures; }
quint16 WsServer::requestedPort() const { return d->options.port; }

void WsServer::setPort(quint16 port)
{
    if (d->phase != Phase::stopped || port == d->options.port)
        return;
    d->options.port = port;
    d->boundPort = 0;
    emit changed();
}

SetupFacts WsServer::setupFacts() const
{
    SetupFacts facts;
    facts.outputs = outputSystem();
    facts.port = port();
    facts.running = running();
    facts.padsWork = d->vigem.available();
    facts.need = d->vigem.setupNeed();
    facts.firewall = d->firewallStatus;
    facts.installerFound = d->installerPath.has_value();
    facts.packagedRule = d->packagedRule;
    return facts;
}

const SetupAdvice &WsServer::advice() const { return setupAdvice(outputSystem()); }

bool WsServer::testPadAvailable() const
{
    return running() && (d->router.hasTestPad() || d->vigem.hasRoom());
}

Rumble WsServer::testRumble() const { return d->testRumble; }

bool WsServer::askBeforeJoining() const { return d->approval.asking(); }

void WsServer::setAskBeforeJoining(bool ask)
{
    if (d->options.approval == Approval::fromSettings)
        d->trust.setAskFirst(ask);
    else
        d->options.approval = ask ? Approval::ask : Approval::dontAsk;
    d->approval.setAsking(ask);
    emit changed();
}

std::vector<WaitingPhone> WsServer::waitingPhones() const { return d->approval.waiting(); }
bool WsServer::allowPhone(quint64 id) { return d->approval.allow(id); }
bool WsServer::denyPhone(quint64 id) { return d->approval.deny(id); }
std::vector<SaidNo> WsServer::saidNo() const { return d->approval.saidNo(); }
bool WsServer::takeBackNo(const QString &address) { return d->approval.takeBackNo(address); }
std::vector<RememberedPhone> WsServer::rememberedPhones() const { return d->trust.remembered(); }

void WsServer::forgetPhone(const RememberedPhone &phone)
{
    if (d->trust.forget(phone.kind, phone.id))
        emit changed();
}

bool WsServer::secureLane() const { return d->gate->secureLane(); }

QString WsServer::certificateFingerprint() const { return d->secure.fingerprint(); }

QString WsServer::secureLaneError() const
{
    return d->options.secureLane && !d->gate->secureLane() ? d->secure.error() : QString();
}

QByteArray WsServer::pairingKey() const { return d->trust.pairingKey(); }

void WsServer::renewPairingKey()
{
    d->trust.renewPairingKey();
    emit changed();
}

} // namespace corvane
