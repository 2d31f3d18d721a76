#include "ws_server.h"

#include "address_ranking.h"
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
#include "wire_messages.h"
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

// The views the pages take, each over its area of Impl.
struct WsServer::Views {
    class Players final : public PlayersView {
    public:
        explicit Players(Impl &impl) : d(impl) {}
        std::vector<PlayerPtr> list() const override;
        bool connected() const override;
        QCoro::Task<> disconnectPlayer(PlayerPtr player) override;
        void buzz(const PlayerPtr &player) override;
        PhoneNames &names() const override;

    private:
        Impl &d;
    };

    class Admission final : public AdmissionView {
    public:
        explicit Admission(Impl &impl) : d(impl) {}
        bool askBeforeJoining() const override;
        void setAskBeforeJoining(bool ask) override;
        std::vector<WaitingPhone> waitingPhones() const override;
        bool allowPhone(quint64 id) override;
        bool denyPhone(quint64 id) override;
        std::vector<SaidNo> saidNo() const override;
        bool takeBackNo(const QString &address) override;
        std::vector<RememberedPhone> rememberedPhones() const override;
        void forgetPhone(const RememberedPhone &phone) override;
        const PhoneNames &names() const override;
        QByteArray pairingKey() const override;
        void renewPairingKey() override;
        bool secureLane() const override;
        QString certificateFingerprint() const override;
        QString secureLaneError() const override;

    private:
        Impl &d;
    };

    class Setup final : public SetupView {
    public:
        explicit Setup(Impl &impl) : d(impl) {}
        bool running() const override;
        QStringList allIps() const override;
        QString ip() const override;
        quint16 port() const override;
        void setPort(quint16 port) override;
        quint16 requestedPort() const override;
        FirewallStatus firewallStatus() const override;
        std::optional<QString> installerPath() const override;
        bool vigemAvailable() const override;
        bool driverMissing() const override;
        OutputSystem outputSystem() const override;
        SetupFacts facts() const override;
        const SetupAdvice &advice() const override;
        QString startError() const override;
        bool startPortTaken() const override;
        int startFailures() const override;

    private:
        Impl &d;
    };

    class OnscreenPad final : public OnscreenPadView {
    public:
        explicit OnscreenPad(Impl &impl) : d(impl) {}
        void apply(const CorvaneState &state) override;
        void release() override;
        bool available() const override;
        Rumble rumble() const override;
        const CorvaneState &lastState() const override;

    private:
        Impl &d;
    };

    explicit Views(Impl &impl) : players(impl), admission(impl), setup(impl), pad(impl) {}

    // A player came, went or moved: the pads left for the on-screen pad change with them.
    void playersChanged()
    {
        emit players.changed();
        emit pad.changed();
    }
    // The server began or stopped running (the set-up facts say whether it runs, and the
    // on-screen pad can only play while it does).
    void runningChanged()
    {
        emit setup.changed();
        emit pad.changed();
    }
    // Nobody is told any more.
    void disconnectAll()
    {
        for (QObject *view : std::initializer_list<QObject *>{&players, &admission, &setup, &pad})
            QObject::disconnect(view, nullptr, nullptr, nullptr);
    }

    Players players;
    Admission admission;
    Setup setup;
    OnscreenPad pad;
};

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
                                      emit q->m_views->players.phoneRefused();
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
        gate->setHandshakeCheck([this](const QHostAddress &peer) { return limiter.takeForHandshake(peer); });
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
        emit q->m_views->pad.rumbleChanged(r);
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
                                          playerFrame(p, text);
                                  }),
                 QObject::connect(socket, &WsConnection::disconnected, q,
                                  [this, weak] {
                                      if (auto p = weak.lock())
                                          onPlayerGone(p);
                                  }),
             }});
        q->m_views->playersChanged();
        // Reading begins now; the socket may also have ended while the player was set up.
        socket->start();
        if (!firstMessage.empty() && roster.contains(player.get()))
            playerFrame(player, firstMessage);
    }

    // Where a player's text frames arrive (a phone still at admission has its own, in
    // PhoneApproval): each is read by its type and handed to its handler; anything else
    // is dropped, and the connection stays.
    void playerFrame(const PlayerPtr &player, std::string_view text)
    {
        dispatchPhoneFrame<PhoneStage::playing>(
            text, PhoneHandlers{[&](const CorvaneState &state) { router.routeState(player, state); },
                                [&](const MouseDelta &delta) { router.routeMouse(player, delta); }});
    }

    // Ends a phone's connection from this side and lets go of all it held at once.
    void letGo(const PlayerPtr &player, std::uint16_t code)
    {
        if (WsConnection *socket = socketOf(*player)) {
            socket->close(code);
            socket->flush();
        }
        onPlayerGone(player);
    }

    void onPlayerGone(const PlayerPtr &player)
    {
        if (!roster.remove(player))
            return;
        const QPointer<WsConnection> socket = dropConnection(*player);
        liveness.forget(player.get());
        rumble.forget(player.get());
        router.playerGone(player);
        if (socket)
            socket->dispose();
        q->m_views->playersChanged();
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
    m_views = std::make_unique<Views>(*d);
    Views &views = *m_views;
    connect(d->gate, &ServerGate::admitted, this, [this](WsConnection *socket, bool origin) {
        socket->setParent(this);
        d->approval.arrive(socket, origin ? PhoneKind::browser : PhoneKind::app);
    });
    connect(&d->approval, &PhoneApproval::joined, this,
            [this](WsConnection *socket, const PhoneIdentity &who, const std::string &firstMessage) {
                d->accept(socket, who, firstMessage);
                // Let in, a phone is remembered (or where it is now noted) without a word
                // from the approval: the phones remembered are shown with it.
                emit m_views->admission.changed();
            });
    connect(&d->approval, &PhoneApproval::changed, &views.admission, &AdmissionView::changed);
    // A new certificate for the PC's new addresses: served from the next connection on.
    connect(&d->secure, &SecureLane::renewed, this, [this] {
        d->gate->setSecureLane(d->secure.configuration());
        emit m_views->admission.changed();
    });
    connect(&d->approval, &PhoneApproval::claimed, &views.players,
            [&views](int number, const PhoneIdentity &) { emit views.players.identityClaimed(number); });
    // The names are shown with the players and with the phones waiting or remembered.
    connect(&d->names, &PhoneNames::changed, &views.players, &PlayersView::changed);
    connect(&d->names, &PhoneNames::changed, &views.admission, &AdmissionView::changed);
    connect(&d->roster, &PlayerRoster::numberMoved, this, [this] { m_views->playersChanged(); });
    connect(&d->liveness, &PlayerLiveness::linkChanged, &views.players, &PlayersView::linkChanged);
    connect(d->gate, &ServerGate::refusedForRoom, this, [this] {
        if (d->roster.full())
            emit m_views->players.phoneRefused();
    });
    connect(&d->liveness, &PlayerLiveness::lost, this,
            [this](const PlayerPtr &player) { d->letGo(player, ws::close_code::goingAway); });
    connect(&d->router, &InputRouter::lastStateChanged, &views.pad, &OnscreenPadView::lastStateChanged);
    d->settingsSubscription = connect(&keyMapping, &KeyMappingService::changed, this, [this] {
        d->router.onOutputSettingsChanged(d->phase == Phase::running);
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
        emit m_views->setup.changed();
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
        emit m_views->setup.changed();
    if (d->options.secureLane && d->secure.prepare(d->localIps)) {
        co_await d->secure.tryServing(std::chrono::seconds(3));
        if (abandoned())
            co_return;
    }
    d->gate->setSecureLane(d->options.secureLane ? d->secure.configuration() : QSslConfiguration());
    if (d->gate->secureLane())
        d->secure.watch(addressRecheck, &listLocalIps);

    d->vigem.initialize();
    d->mouse.initialize();
    d->keyboard.initialize();
    co_await d->discovery->start(d->boundPort);
    if (abandoned())
        co_return;
    // The checks are done and the outputs up; the secure lane is ready or says why not.
    emit m_views->setup.changed();
    emit m_views->admission.changed();

    d->gate->startAccepting();
    d->setPhase(Phase::running);
    m_views->runningChanged();
}

QCoro::Task<> WsServer::stop()
{
    if (d->phase == Phase::stopping)
        co_return; // the stop under way does it all
    const quint64 generation = ++d->generation;
    // No new phone is let in while the others are being closed.
    d->setPhase(Phase::stopping);
    d->secure.stopWatching();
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
    m_views->runningChanged();
    emit m_views->players.changed(); // all of them went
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
    m_views->disconnectAll();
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
            d->roster.attachPad(player);
    }
    emit m_views->setup.changed();
    m_views->playersChanged(); // with their virtual controllers

    co_return available;
}

bool WsServer::running() const { return d->phase == Phase::running; }

PlayersView &WsServer::players() const { return m_views->players; }
AdmissionView &WsServer::admission() const { return m_views->admission; }
SetupView &WsServer::setup() const { return m_views->setup; }
OnscreenPadView &WsServer::onscreenPad() const { return m_views->pad; }

// --- players ---------------------------------------------------------------------------

std::vector<PlayerPtr> WsServer::Views::Players::list() const
{
    std::vector<PlayerPtr> sorted = d.roster.list();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PlayerPtr &a, const PlayerPtr &b) { return a->number() < b->number(); });
    return sorted;
}

bool WsServer::Views::Players::connected() const { return !d.roster.list().empty(); }

QCoro::Task<> WsServer::Views::Players::disconnectPlayer(PlayerPtr player)
{
    if (!player)
        co_return;
    QPointer<WsServer> alive(d.q);
    // With approval on, a phone sent away must be allowed again to come back.
    const bool sentAway = d.approval.asking() && d.roster.contains(player.get());
    if (sentAway)
        d.approval.sendAway(player->identity());
    QPointer<WsConnection> socket = d.socketOf(*player);
    if (socket && socket->isConnected()) {
        socket->close();
        co_await waitUntilClosed(socket, d.options.closeWait);
        if (!alive)
            co_return;
    }
    d.onPlayerGone(player);
    if (sentAway)
        emit d.q->m_views->admission.changed(); // it is no longer remembered
}

void WsServer::Views::Players::buzz(const PlayerPtr &player)
{
    if (player && d.roster.contains(player.get()))
        d.rumble.buzz(player);
}

PhoneNames &WsServer::Views::Players::names() const { return d.names; }

// --- admission -------------------------------------------------------------------------

bool WsServer::Views::Admission::askBeforeJoining() const { return d.approval.asking(); }

void WsServer::Views::Admission::setAskBeforeJoining(bool ask)
{
    if (d.options.approval == Approval::fromSettings)
        d.trust.setAskFirst(ask);
    else
        d.options.approval = ask ? Approval::ask : Approval::dontAsk;
    d.approval.setAsking(ask);
    emit changed();
}

std::vector<WaitingPhone> WsServer::Views::Admission::waitingPhones() const { return d.approval.waiting(); }
bool WsServer::Views::Admission::allowPhone(quint64 id) { return d.approval.allow(id); }
bool WsServer::Views::Admission::denyPhone(quint64 id) { return d.approval.deny(id); }
std::vector<SaidNo> WsServer::Views::Admission::saidNo() const { return d.approval.saidNo(); }
bool WsServer::Views::Admission::takeBackNo(const QString &address) { return d.approval.takeBackNo(address); }
std::vector<RememberedPhone> WsServer::Views::Admission::rememberedPhones() const { return d.trust.remembered(); }

void WsServer::Views::Admission::forgetPhone(const RememberedPhone &phone)
{
    if (d.trust.forget(phone.kind, phone.id))
        emit changed();
}

const PhoneNames &WsServer::Views::Admission::names() const { return d.names; }

QByteArray WsServer::Views::Admission::pairingKey() const { return d.trust.pairingKey(); }

void WsServer::Views::Admission::renewPairingKey()
{
    d.trust.renewPairingKey();
    emit changed();
}

bool WsServer::Views::Admission::secureLane() const { return d.gate->secureLane(); }

QString WsServer::Views::Admission::certificateFingerprint() const { return d.secure.fingerprint(); }

QString WsServer::Views::Admission::secureLaneError() const
{
    return d.options.secureLane && !d.gate->secureLane() ? d.secure.error() : QString();
}

// --- set-up ----------------------------------------------------------------------------

bool WsServer::Views::Setup::running() const { return d.phase == Phase::running; }
QStringList WsServer::Views::Setup::allIps() const { return d.localIps; }
QString WsServer::Views::Setup::ip() const { return d.ip; }

quint16 WsServer::Views::Setup::port() const
{
    if (d.gate->listening())
        return d.gate->port();
    return d.boundPort ? d.boundPort : d.options.port;
}

void WsServer::Views::Setup::setPort(quint16 port)
{
    if (d.phase != Phase::stopped || port == d.options.port)
        return;
    d.options.port = port;
    d.boundPort = 0;
    emit changed();
}

quint16 WsServer::Views::Setup::requestedPort() const { return d.options.port; }
FirewallStatus WsServer::Views::Setup::firewallStatus() const { return d.firewallStatus; }
std::optional<QString> WsServer::Views::Setup::installerPath() const { return d.installerPath; }
bool WsServer::Views::Setup::vigemAvailable() const { return d.vigem.available(); }
bool WsServer::Views::Setup::driverMissing() const { return d.vigem.driverMissing(); }
OutputSystem WsServer::Views::Setup::outputSystem() const { return d.vigem.system(); }

SetupFacts WsServer::Views::Setup::facts() const
{
    SetupFacts facts;
    facts.outputs = outputSystem();
    facts.port = port();
    facts.running = running();
    facts.padsWork = d.vigem.available();
    facts.need = d.vigem.setupNeed();
    facts.firewall = d.firewallStatus;
    facts.installerFound = d.installerPath.has_value();
    facts.packagedRule = d.packagedRule;
    return facts;
}

const SetupAdvice &WsServer::Views::Setup::advice() const { return setupAdvice(outputSystem()); }
QString WsServer::Views::Setup::startError() const { return d.startError; }
bool WsServer::Views::Setup::startPortTaken() const { return d.startPortTaken; }
int WsServer::Views::Setup::startFailures() const { return d.startFailures; }

// --- the on-screen pad -----------------------------------------------------------------

void WsServer::Views::OnscreenPad::apply(const CorvaneState &state)
{
    if (d.phase != Phase::running)
        return;
    d.router.testUpdate(state);
}

void WsServer::Views::OnscreenPad::release()
{
    d.router.releaseTestPad();
    d.setTestRumble({});
}

bool WsServer::Views::OnscreenPad::available() const
{
    return d.phase == Phase::running && (d.router.hasTestPad() || d.vigem.hasRoom());
}

Rumble WsServer::Views::OnscreenPad::rumble() const { return d.testRumble; }
const CorvaneState &WsServer::Views::OnscreenPad::lastState() const { return d.router.lastState(); }

} // namespace corvane
