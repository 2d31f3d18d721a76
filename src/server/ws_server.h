#pragma once

#include "admission_view.h"
#include "key_mapping_service.h"
#include "onscreen_pad_view.h"
#include "output_choice.h"
#include "phone_port.h"
#include "players_view.h"
#include "setup_view.h"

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
// routes their messages to the virtual controllers, the keyboard and the mouse. Itself it
// runs (start, stop, dispose, installDriver); what the pages show and do, it hands out in
// a view per area, each with its own notifications.
class WsServer : public QObject {
    Q_OBJECT
public:
    using Options = WsServerOptions;

    explicit WsServer(KeyMappingService &keyMapping, Options options = {}, QObject *parent = nullptr);
    ~WsServer() override;

    QCoro::Task<> start();
    QCoro::Task<> stop();
    void dispose();
    bool running() const;
    // Runs the driver installer found beside the program, then brings the bridge up again
    // and gives every player its virtual controller; true when pads can be made then.
    QCoro::Task<bool> installDriver();

    // The views: they live as long as the server.
    PlayersView &players() const;
    AdmissionView &admission() const;
    SetupView &setup() const;
    OnscreenPadView &onscreenPad() const;

private:
    struct Views;
    struct Impl;
    std::unique_ptr<Views> m_views; // declared first: the parts may notify while they go
    std::unique_ptr<Impl> d;
};

} // namespace corvane
