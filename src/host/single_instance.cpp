#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace corvane {

namespace {
const QByteArray showRequest = "show\n";
const QByteArray shownAnswer = "shown\n";

// Asks the window listening at name to come to the front; true once it has said so.
bool askToShow(const QString &name, int timeoutMs, const std::function<void()> &beforeAsking)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (beforeAsking)
        beforeAsking();
    socket.write(showRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine() == shownAnswer;
}
} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent), m_name(name.isEmpty() ? userName() : std::move(name))
{
}

SingleInstance::~SingleInstance() = default;

// The home folder tells users apart on both systems; its hash keeps the name short and
// free of the characters a socket name may not hold.
QString SingleInstance::userName()
{
    const QByteArray home = QDir::homePath().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("corvane-window-") + QString::fromLatin1(hash);
}

SingleInstance::Claim SingleInstance::claim(int timeoutMs, const std::function<void()> &beforeAsking)
{
    if (askToShow(m_name, timeoutMs, beforeAsking))
        return Claim::shown;
    m_server = new QLocalServer(this);
    // Only this user may ask the window anything.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // Two started at once: the other one won, ask it.
        if (m_server->serverError() == QAbstractSocket::AddressInUseError && askToShow(m_name, timeoutMs, beforeAsking))
            return Claim::shown;
        // What a program that ended without closing left behind (Unix): nobody answers there.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            delete m_server;
            m_server = nullptr;
            return Claim::failed;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::_onConnection);
    return Claim::first;
}

void SingleInstance::_onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One short request; anything else is let go.
            if (socket->bytesAvailable() > showRequest.size() * 4) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == showRequest) {
                emit showRequested();
                socket->write(shownAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace corvane
