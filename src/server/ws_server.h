#pragma once

#include "connected_player.h"
#include "corvane_state.h"
#include "key_mapping_service.h"
#include "output_choice.h"
#include "phone_approval.h"
#include "phone_names.h"
#include "phone_port.h"
#include "setup_advice.h"
#include "phone_trust.h"
#include "system_tools.h"

#include <QHostAddress>
#include <QObject>
#include <QSettings>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// Whether a new phone waits for the owner before it plays.
enum class Approval {
    fromSettings, // as the stored setting says (on unless the owner turned it off): the window
    ask,          // always (the terminal program with --ask)
    dontAsk,      // never: every phone joins at once
};

// Where WsServer listens, announces and finds outside programs, and how long it waits;
// the defaults are the real ones. (Declared outside the class so that it can be a
// default argument.)
struct WsServerOptions {
    quint16 port = phonePort;                           // 0: the OS picks (tests)
    QHostAddress beaconHost = QHostAddress::Broadcast; // tests: 127.0.0.1
    quint16 beaconPort = corvane::beaconPort;
    QString systemDir;   // where netsh, powershell and control are started from
    QString programDir;  // where the driver installer is looked for
    // The packaged udev rule for /dev/uinput; when it is in place the set-up advice is
    // the package's (a new login, the module at the next boot). Unset: the real place;
    // empty: none (tests).
    std::optional<QString> packagedUinputRule;
    OutputChoice libraries;

    // Waits. Tests shorten them so that nothing is sat out.
    std::chrono::milliseconds requestHeadTimeout{5000}; // a request head must be complete by then
    std::chrono::milliseconds closeWait{2000};          // a closing phone gets this long to answer
    // A controller slot is looked up this often, this many times, before the phone is refused.
    std::chrono::milliseconds slotSearchInterval{100};
    int slotSearchTicks = 20;
    std::chrono::milliseconds beaconInterval{2000};
    // Liveness: every phone is pinged this often, and one heard nothing from (no frame,
    // no pong) for silenceLimit is let go, as if it had left.
    std::chrono::milliseconds pingInterval{2000};
    std::chrono::milliseconds silenceLimit{4000};
    // How long accepting pauses when the system refuses a connection (no descriptors left).
    std::chrono::milliseconds acceptPause{250};
    // Bytes that may wait to be sent to one phone; a phone that lets more pile up (it
    // sends pings and never reads the answers) is closed.
    qint64 maxQueuedBytes = 256 * 1024;

    // Who may play. The store keeps the setting, the pairing key and the phones allowed;
    // without one they last for this run only.
    Approval approval = Approval::fromSettings;
    std::function<std::unique_ptr<QSettings>()> settingsStore;
    // Strangers waiting for the owner: how many at once (in all, from one address; the
    // oldest gives way), how long an answer is waited for, how long a page gets to say
    // who it is, and how long an address is turned away after a first No (doubled for
    // each repeat within the hour).
    int maxWaiting = 4;
    int maxWaitingPerAddress = 2;
    std::chrono::milliseconds answerWait{60000};
    std::chrono::milliseconds helloWait{2000};
    std::chrono::milliseconds denyHold{60000};
    // Attempts per address: a burst, one back per interval, and what a wrong proof
    // costs besides its upgrade (with these, at most five wrong proofs a minute).
    int attemptBurst = 30;
    std::chrono::milliseconds attemptRefill{1000};
    int wrongKeyCost = 12;
    // Connections still sending their request head: in all, and from one address (0: from
    // the descriptors the process may open).
    int maxUnsettled = 0;
    int maxUnsettledPerAddress = 0;
    // The secure lane: https:// and wss:// on the same port, told apart by the first byte.
    bool secureLane = true;
    // Where this PC's TLS certificate is kept: unset, beside the settings of
    // settingsStore (without a store, for this run only); empty, for this run only.
    std::optional<QString> certificateDir;
};

// The connection server: accepts phones on a WebSocket endpoint, numbers them 1–4 and
// routes their messages to the virtual controllers, the keyboard and the mouse.
class WsServer : public QObject {
    Q_OBJECT
public:
    using Options = WsServerOptions;

    explicit WsServer(KeyMappingService &keyMapping, Options options = {}, QObject *parent = nullptr);
    ~WsServer() override;

    QCoro::Task<> start();
    QCoro::Task<> stop();
    void dispose();
    QCoro::Task<> disconnectPlayer(PlayerPtr player);
    void testUpdate(const CorvaneState &state);
    void releaseTestPad();
    // A short rumble on that player's phone, so that the player can tell which phone it is.
    void buzz(const PlayerPtr &player);
    QCoro::Task<bool> installDriver();

    // Views
    std::vector<PlayerPtr> players() const; // sorted by number
    bool connected() const;
    bool vigemAvailable() const;
    bool driverMissing() const;
    OutputSystem outputSystem() const; // which system carries the outputs: texts differ
    QStringList allIps() const;
    bool running() const;
    QString ip() const;
    FirewallStatus firewallStatus() const;
    std::optional<QString> installerPath() const;
    const CorvaneState &lastState() const;
    // The port actually bound; while stopped, the one the last start bound (or, before
    // any, the one asked for). Every text, the beacon and the firewall rule use it.
    quint16 port() const;
    // What a game plays on the test controller's motors now (both 0 without a test pad).
    Rumble testRumble() const;
    QString startError() const;  // why the last start failed, e.g. "port 7777 is already in use"
    // The last start failed because another program holds its port.
    bool startPortTaken() const;
    // How many starts have failed so far: each failed Start is told, even with the same reason.
    int startFailures() const;
    // The port the next start asks for (the window's choice when 7777 is taken); while
    // stopped, port() says it from now on. Ignored while running.
    void setPort(quint16 port);
    quint16 requestedPort() const;
    // What the set-up advice is built from (setup_advice.h), and that advice.
    SetupFacts setupFacts() const;
    const SetupAdvice &advice() const;
    // Whether the Test page's controller has a virtual pad to drive, or could get one now
    // (phones may hold all of them).
    bool testPadAvailable() const;

    // Who may play: with approval on, a new phone waits (no number, no pad, nothing it
    // sends reaches an output) until the owner allows it; allowed phones are remembered.
    bool askBeforeJoining() const;
    // Kept in the settings, unless the program was told what to do (--ask, or tests).
    void setAskBeforeJoining(bool ask);
    std::vector<WaitingPhone> waitingPhones() const;
    bool allowPhone(quint64 id);
    // Nobody from that phone's address is asked about for a while (longer for repeats).
    bool denyPhone(quint64 id);
    // The addresses under a No now; the owner may take one back while it holds.
    std::vector<SaidNo> saidNo() const;
    bool takeBackNo(const QString &address);
    std::vector<RememberedPhone> rememberedPhones() const;
    // The names the owner gave phones, by PhoneIdentity::trustId; a change is a changed().
    PhoneNames &phoneNames() const;
    void forgetPhone(const RememberedPhone &phone);
    // The browser QR code's key; a page that brings it joins without asking. Renewing
    // it makes codes shown before stop pairing.
    QByteArray pairingKey() const;
    void renewPairingKey();

    // The secure lane (https:// and wss:// on the same port): whether it serves, and the
    // SHA-256 fingerprint of this PC's certificate ("AB:CD:…"), which a phone's
    // certificate warning shows.
    bool secureLane() const;
    QString certificateFingerprint() const;
    // Why the secure lane does not serve although it was wanted (no TLS backend, the
    // certificate could not be made or kept); empty otherwise.
    QString secureLaneError() const;

signals:
    void changed();
    void lastStateChanged(const corvane::CorvaneState &state);
    // A player's link changed (ConnectedPlayer::link): after each pong, and when a ping
    // waits too long for one. Not a change() of its own: pages update the link in place.
    void linkChanged(const corvane::PlayerPtr &player);
    // A phone wanted to join while all four slots were taken: its upgrade was refused, or
    // the browser page was told the server is full.
    void phoneRefused();
    void testRumbleChanged(const corvane::Rumble &rumble);
    // A second phone proved the identity of player `number`'s phone (a copied device
    // key, or the same app address) while that phone plays: it was refused.
    void identityClaimed(int number);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace corvane
