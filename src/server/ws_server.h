#pragma once

#include "corvane_state.h"
#include "key_mapping_service.h"
#include "output_libraries.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QWebSocket;

namespace corvane {

class VigemPad;
class VigemService;
class KeyboardService;
class MouseService;
class DiscoveryBroadcaster;
class WsServer;

// One connected phone. Created only by WsServer; pages read it and hand it back to
// disconnectPlayer.
class ConnectedPlayer {
public:
    const QString &address() const { return m_address; }
    int number() const { return m_number; }
    bool hasPad() const { return m_pad != nullptr; }
    const CorvaneState &state() const { return m_state; }

private:
    friend class WsServer;
    ConnectedPlayer() = default;

    QString m_address;
    QPointer<QWebSocket> m_socket;
    std::shared_ptr<VigemPad> m_pad;
    CorvaneState m_state;
    int m_number = 0;
    // The frame and departure connections; cancelled when the player goes or the
    // server stops.
    std::vector<QMetaObject::Connection> m_subscription;
    QPointer<QTimer> m_slotSearch;
    // Mouse buttons this phone pressed and has not let go, undone when it leaves.
    bool m_leftHeld = false;
    bool m_rightHeld = false;
};

using PlayerPtr = std::shared_ptr<ConnectedPlayer>;

// Where WsServer listens, announces and finds outside programs; the defaults are the
// real ones. (Declared outside the class so that it can be a default argument.)
struct WsServerOptions {
    quint16 port = 7777;                                // 0: the OS picks (tests)
    QHostAddress beaconHost = QHostAddress::Broadcast; // tests: 127.0.0.1
    quint16 beaconPort = 7778;
    QString systemDir;   // where netsh, powershell and control are started from
    QString programDir;  // where the driver installer is looked for
    OutputLibraries libraries;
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
    QString firewallStatus() const;
    std::optional<QString> installerPath() const;
    const CorvaneState &lastState() const;
    quint16 port() const;        // the port actually bound (tests use port 0)
    QString startError() const;  // why the last start failed, e.g. "port 7777 is already in use"

signals:
    void changed();
    void lastStateChanged(const corvane::CorvaneState &state);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace corvane
