#include "ws_connection.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace corvane {

WsConnection::WsConnection(QTcpSocket *socket, ws::FrameLimits limits, std::chrono::milliseconds closeWait,
                           QObject *parent, QByteArray alreadyRead)
    : QObject(parent), m_socket(socket), m_parser(limits), m_closeWait(closeWait), m_alreadyRead(std::move(alreadyRead))
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::disconnected, this, &WsConnection::_tcpEnded);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &WsConnection::_tcpEnded);
}

WsConnection::~WsConnection()
{
    // Going away is not news to whoever deletes us.
    m_socket->disconnect(this);
}

void WsConnection::start()
{
    if (m_started)
        return;
    m_started = true;
    connect(m_socket, &QTcpSocket::readyRead, this, &WsConnection::_onReadyRead);
    if (!m_alreadyRead.isEmpty()) {
        QPointer<WsConnection> alive(this);
        const QByteArray first = std::exchange(m_alreadyRead, {});
        _consume(first.constData(), std::size_t(first.size()));
        if (!alive || !_listening())
            return;
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        _ended();
        return;
    }
    if (m_socket->bytesAvailable() > 0)
        _onReadyRead();
}

// Frames are still looked at: the connection's own, or, once disposed while our close is
// under way, for the phone's answer to it.
bool WsConnection::_listening() const
{
    if (m_parser.done())
        return false;
    if (!m_ended)
        return true;
    return m_disposed && m_closeSent && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool WsConnection::isOpen() const { return !m_closeSent && isConnected(); }

bool WsConnection::isConnected() const { return !m_ended && m_socket->state() == QAbstractSocket::ConnectedState; }

QHostAddress WsConnection::peerAddress() const { return m_socket->peerAddress(); }

qint64 WsConnection::bytesToWrite() const { return m_socket->bytesToWrite(); }

qint64 WsConnection::readShare() const { return m_socket->readBufferSize(); }

void WsConnection::setReadShare(qint64 bytes) { m_socket->setReadBufferSize(bytes); }

void WsConnection::_send(ws::Opcode opcode, std::string_view payload)
{
    const std::string frame = ws::encodeFrame(opcode, payload);
    m_socket->write(frame.data(), qint64(frame.size()));
}

void WsConnection::sendText(std::string_view text)
{
    if (isOpen())
        _send(ws::Opcode::text, text);
}

void WsConnection::ping()
{
    if (!isOpen())
        return;
    m_pingPayload = "corvane-" + std::to_string(++m_pingNumber);
    m_pingOutstanding = true;
    m_pingSent = std::chrono::steady_clock::now();
    _send(ws::Opcode::ping, m_pingPayload);
}

std::chrono::milliseconds WsConnection::pingAge() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_pingSent);
}

void WsConnection::_sendClose(std::uint16_t code, std::string_view reason)
{
    if (m_closeSent)
        return;
    m_closeSent = true;
    const std::string frame = code == ws::close_code::noStatus ? ws::encodeFrame(ws::Opcode::close, {})
                                                               : ws::encodeClose(code, reason);
    m_socket->write(frame.data(), qint64(frame.size()));
}

void WsConnection::close(std::uint16_t code, std::string_view reason)
{
    if (!isOpen())
        return; // closing already, or over
    _sendClose(code, reason);
    // The phone's answering close frame ends it (see handle); this is for one that never answers.
    _armEndTimer();
}

void WsConnection::abort()
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    _tcpEnded();
}

void WsConnection::flush() { m_socket->flush(); }

void WsConnection::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_ended = true; // nobody is told any more
    disconnect(this, nullptr, nullptr, nullptr);
    if (!m_closeSent || m_socket->state() == QAbstractSocket::UnconnectedState) {
        abort();
        return;
    }
    if (m_parser.done()) {
        _endSoon(); // tcpEnded deletes us
        return;
    }
    // Our close waits for the phone's answer (handle ends it then, or the end timer).
    // Ending the TCP connection before that, with what the phone sent meanwhile still
    // unread, resets it, and the phone may lose our close frame and what came before it.
    setReadRate(0);
    m_socket->flush();
    _armEndTimer();
    start();
}

void WsConnection::_armEndTimer()
{
    if (m_endTimer)
        return;
    m_endTimer = new QTimer(this);
    m_endTimer->setSingleShot(true);
    connect(m_endTimer, &QTimer::timeout, this, &WsConnection::abort);
    m_endTimer->start(m_closeWait);
}

void WsConnection::_endSoon()
{
    m_socket->flush();
    // Closes once the write buffer has drained; the timer covers a phone that stopped reading.
    _armEndTimer();
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->disconnectFromHost();
}

void WsConnection::_ended()
{
    if (m_ended)
        return;
    m_ended = true;
    emit disconnected();
}

void WsConnection::_tcpEnded()
{
    if (m_endTimer)
        m_endTimer->stop();
    _ended();
    if (m_disposed)
        deleteLater();
}

void WsConnection::setReadRate(qint64 bytesPerSecond)
{
    m_readRate = std::max<qint64>(0, bytesPerSecond);
    if (m_readRate > 0)
        return;
    if (m_readResume)
        m_readResume->stop();
    // What waited is taken in now.
    if (m_started && m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &WsConnection::_onReadyRead);
}

void WsConnection::_onReadyRead()
{
    if (m_readRate > 0) {
        if (!m_readSecond.isValid() || m_readSecond.elapsed() >= 1000) {
            m_readSecond.start();
            m_readThisSecond = 0;
        }
        if (m_readThisSecond >= m_readRate) {
            // Left in the socket: once its buffer is full the system holds the sender back.
            if (!m_readResume) {
                m_readResume = new QTimer(this);
                m_readResume->setSingleShot(true);
                connect(m_readResume, &QTimer::timeout, this, &WsConnection::_onReadyRead);
            }
            if (!m_readResume->isActive())
                m_readResume->start(std::chrono::milliseconds(1001 - m_readSecond.elapsed()));
            return;
        }
    }
    // Into a buffer kept from read to read: no allocation for each message.
    m_readBuffer.resize(std::size_t(std::max<qint64>(m_socket->bytesAvailable(), 0)));
    const qint64 got = m_socket->read(m_readBuffer.data(), qint64(m_readBuffer.size()));
    m_readThisSecond += std::max<qint64>(got, 0);
    if (got > 0)
        _consume(m_readBuffer.data(), std::size_t(got));
}

void WsConnection::_consume(const char *data, std::size_t size)
{
    if (!_listening())
        return; // after a close: read and dropped, so the phone is not blocked writing
    m_events.clear();
    m_parser.feed(std::string_view(data, size), m_events);
    if (m_events.empty())
        return;
    // A receiver may let this phone go, and delete us, from inside a signal.
    QPointer<WsConnection> alive(this);
    std::vector<ws::FrameEvent> events = std::move(m_events);
    for (ws::FrameEvent &event : events) {
        _handle(event);
        if (!alive || !_listening())
            return;
    }
    emit heard();
    if (alive)
        m_events = std::move(events); // keeps the capacity for the next read
}

void WsConnection::_handle(ws::FrameEvent &event)
{
    using Kind = ws::FrameEvent::Kind;
    switch (event.kind) {
    case Kind::text:
        if (!m_closeSent)
            emit textMessage(event.payload);
        return;
    case Kind::binary:
        return; // phones send no binary messages; dropped
    case Kind::pong:
        if (m_pingOutstanding && event.payload == m_pingPayload) {
            m_pingOutstanding = false;
            emit roundTrip(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now()
                                                                                  - m_pingSent));
        }
        return;
    case Kind::ping:
        if (!m_closeSent)
            _send(ws::Opcode::pong, event.payload);
        return;
    case Kind::close: // the phone closes, or answers our close: the same code back
    case Kind::error: // a broken rule: the code that names it
        _sendClose(event.closeCode, {});
        break;
    }
    _endSoon();
    _ended();
}

} // namespace corvane
