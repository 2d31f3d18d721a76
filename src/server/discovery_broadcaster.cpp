#include "discovery_broadcaster.h"

#include "server_platform.h"

#include <QTimer>
#include <QUdpSocket>

namespace corvane {

DiscoveryBroadcaster::DiscoveryBroadcaster(QHostAddress destination, quint16 port,
                                           std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent), m_destination(std::move(destination)), m_port(port), m_interval(interval)
{
}

DiscoveryBroadcaster::~DiscoveryBroadcaster() = default;

QByteArray DiscoveryBroadcaster::payload(quint16 listenPort)
{
    return QByteArrayLiteral("corvane:") + QByteArray::number(listenPort);
}

QCoro::Task<> DiscoveryBroadcaster::start(quint16 listenPort)
{
    stop(); // a second start replaces the running beacon instead of adding one
    m_payload = payload(listenPort);
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::ReuseAddressHint)
        || !configureBeaconSocket(socket->socketDescriptor())) {
        delete socket;
        co_return;
    }
    m_socket = socket;
    _send();
    m_timer = new QTimer(this);
    m_timer->setInterval(m_interval);
    // A coarse timer may fire up to 5 % early; phones expect the beacon on time.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &DiscoveryBroadcaster::_send);
    m_timer->start();
    co_return;
}

void DiscoveryBroadcaster::_send()
{
    if (!m_socket)
        return;
    // A failed send is skipped; the next tick tries again.
    m_socket->writeDatagram(m_payload, m_destination, m_port);
}

void DiscoveryBroadcaster::stop()
{
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
    if (m_socket) {
        m_socket->close();
        delete m_socket;
        m_socket = nullptr;
    }
}

bool DiscoveryBroadcaster::active() const
{
    return m_socket != nullptr;
}

} // namespace corvane
