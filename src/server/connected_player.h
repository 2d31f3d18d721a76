#pragma once
// One connected phone, as the pages see it and hand it back to disconnectPlayer.
#include "corvane_state.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QTimer;
class QWebSocket;

namespace corvane {

class VigemPad;

class ConnectedPlayer {
public:
    const QString &address() const { return m_address; }
    int number() const { return m_number; }
    bool hasPad() const { return m_pad != nullptr; }
    const CorvaneState &state() const { return m_state; }

private:
    // Created and changed only by the server's parts.
    friend class WsServer;
    friend class PlayerRoster;
    friend class InputRouter;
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

} // namespace corvane
