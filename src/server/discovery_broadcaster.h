#pragma once

#include "phone_port.h"

#include <QHostAddress>
#include <QObject>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class QTimer;
class QUdpSocket;

namespace corvane {

// Announces the server on the local network: "corvane:<port>" by UDP every 2 seconds,
// with the port the phones' listener is bound to (the phone app reads it from the text).
// Never fails outward; without a socket the server simply runs without a beacon.
class DiscoveryBroadcaster : public QObject {
    Q_OBJECT
public:
    explicit DiscoveryBroadcaster(QHostAddress destination = QHostAddress::Broadcast, quint16 port = beaconPort,
                                  std::chrono::milliseconds interval = std::chrono::seconds(2),
                                  QObject *parent = nullptr);
    ~DiscoveryBroadcaster() override;

    QCoro::Task<> start(quint16 listenPort);
    void stop();
    bool active() const;

    static QByteArray payload(quint16 listenPort);

private:
    void _send();

    QHostAddress m_destination;
    quint16 m_port;
    QByteArray m_payload;
    std::chrono::milliseconds m_interval;
    QUdpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace corvane
