#pragma once
// One connected phone, as the pages see it and hand it back to disconnectPlayer.
#include "corvane_state.h"
#include "player_link.h"
#include "phone_trust.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace corvane {

class VirtualPad;
class WsConnection;

class ConnectedPlayer {
public:
    const QString &address() const { return m_address; }
    int number() const { return m_number; }
    bool hasPad() const { return m_pad != nullptr; }
    const CorvaneState &state() const { return m_state; }
    // The round trip of the server's pings, and its band.
    const PlayerLink &link() const { return m_link; }
    // A phone's browser, or the app.
    PhoneKind kind() const { return m_identity.kind; }
    // What it is remembered (and named) by; empty when it can't be remembered.
    QString trustId() const { return m_identity.trustId(); }

private:
    // Created and changed only by the server's parts.
    friend class WsServer;
    friend class PlayerRoster;
    friend class InputRouter;
    friend class RumbleRelay;
    ConnectedPlayer() = default;

    QString m_address;
    PhoneIdentity m_identity; // what it is remembered by, and forgotten by when sent away
    QPointer<WsConnection> m_socket;
    std::shared_ptr<VirtualPad> m_pad;
    CorvaneState m_state;
    int m_number = 0;
    // The frame and departure connections; cancelled when the player goes or the
    // server stops.
    std::vector<QMetaObject::Connection> m_subscription;
    QPointer<QTimer> m_slotSearch;
    // Mouse buttons this phone pressed and has not let go, undone when it leaves.
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    // Liveness: since the last frame or pong, and since the last ping.
    QElapsedTimer m_heard;
    QElapsedTimer m_pinged;
    PlayerLink m_link;
    // The newest state not yet applied, and the router's turn in which this phone last
    // had a state applied at once.
    std::optional<CorvaneState> m_pending;
    std::uint64_t m_appliedInTurn = 0;
    // Motion below a whole pixel not sent yet, so that slow strokes add up.
    double m_mouseRestX = 0.0;
    double m_mouseRestY = 0.0;
};

using PlayerPtr = std::shared_ptr<ConnectedPlayer>;

} // namespace corvane
