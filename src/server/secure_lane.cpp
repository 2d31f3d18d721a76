/*
 * Keeps the PC's TLS identity and builds the server's configuration from it. prepare() gets the
 * identity from own_certificate, tryServing() tests it with a real handshake over loopback and
 * drops it if that fails, and watch() checks it at an interval and emits renewed() when the
 * certificate has changed. All of them work on m_identity: without it configuration() is just Qt's
 * default and fingerprint() is empty. m_error holds the reason for a failure.
 */
#include "secure_lane.h"

#include "self_signed.h"

#include <QCoro/QCoroTimer>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

namespace corvane {

QString secureAddressOf(const QString &plainAddress)
{
    if (!plainAddress.startsWith(QLatin1String("http://")))
        return plainAddress;
    return QStringLiteral("https://") + plainAddress.mid(7);
}

QString fingerprintStart(const QString &fingerprint)
{
    // Each byte takes two digits and a colon, and the last colon is left out: 17 characters.
    return fingerprint.left(6 * 3 - 1); // six bytes: "AB:CD:EF:01:23:45"
}

SecureLane::SecureLane(std::optional<QString> folder, const std::function<std::unique_ptr<QSettings>()> &store)
{
    // A folder that is given wins; the settings are opened only without one.
    if (folder)
        m_folder = *folder;
    else if (store)
        if (const std::unique_ptr<QSettings> settings = store())
            m_folder = identityFolderBeside(*settings);
    connect(&m_watch, &QTimer::timeout, this, [this] {
        if (refresh(m_addresses(), QDateTime::currentDateTimeUtc()))
            emit renewed();
    });
}

SecureLane::~SecureLane() = default;

namespace {
std::vector<QHostAddress> hostAddresses(const QStringList &addresses)
{
    std::vector<QHostAddress> own;
    // Text that is not an IP address, such as a host name, parses to a null address and is left
    // out.
    for (const QString &text : addresses)
        if (const QHostAddress address(text); !address.isNull())
            own.push_back(address);
    return own;
}
} // namespace

bool SecureLane::prepare(const QStringList &addresses)
{
    return prepareAt(addresses, QDateTime::currentDateTimeUtc());
}

bool SecureLane::prepareAt(const QStringList &addresses, const QDateTime &now)
{
    m_error.clear();
    if (!QSslSocket::supportsSsl()) {
        // Unlike a failed renewal below, this drops the identity, as no connection could be served
        // with it.
        m_identity.reset();
        m_error = QStringLiteral("no TLS backend is available");
        return false;
    }
    // A failure leaves the last good identity in use (addresses may have moved on).
    if (std::optional<TlsIdentity> identity = own_certificate::ensure(m_folder, hostAddresses(addresses), now, &m_error))
        m_identity = std::move(identity);
    // Also true when ensure() failed but an earlier identity is still held.
    return m_identity.has_value();
}

namespace {
// Serves TLS with one configuration to whoever connects: each connection is queued, its
// handshake under way.
class TrialServer : public QTcpServer {
public:
    explicit TrialServer(QSslConfiguration configuration) : m_configuration(std::move(configuration)) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The configuration has to be set before the handshake starts, which needs the certificate
        // and key.
        socket->setSslConfiguration(m_configuration);
        socket->startServerEncryption();
        addPendingConnection(socket);
    }

private:
    QSslConfiguration m_configuration;
};
} // namespace

QCoro::Task<bool> SecureLane::tryServing(std::chrono::milliseconds limit)
{
    if (!m_identity)
        co_return false;
    // One timer is both the time limit and the wake-up: a finished handshake or an error restarts
    // it with 0, so the wait below ends from the event loop, after the signal's handler has
    // returned.
    QTimer gate;
    gate.setSingleShot(true);
    const auto open = [&gate] { gate.start(0); };
    TrialServer server(configuration());
    if (!server.listen(QHostAddress::LocalHost, 0))
        co_return true; // nothing to try with: the lane is not held back for that
    bool served = false;
    QString error;
    QObject::connect(&server, &QTcpServer::newConnection, &gate, [&] {
        while (auto *socket = qobject_cast<QSslSocket *>(server.nextPendingConnection())) {
            QObject::connect(socket, &QSslSocket::encrypted, &gate, [&] {
                served = true;
                open();
            });
            QObject::connect(socket, &QSslSocket::errorOccurred, &gate, [&, socket] {
                // The first error is kept, as later ones may only follow from it.
                if (error.isEmpty())
                    error = socket->errorString();
                open();
            });
        }
    });
    QSslSocket client;
    // The client is there to complete a handshake, not to judge who issued the certificate.
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    QObject::connect(&client, &QSslSocket::errorOccurred, &gate, open);
    // Started before connecting: an error raised during the connect call sets the timer to 0, and
    // starting the limit afterwards would undo that.
    gate.start(limit);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
    co_await qCoro(gate).waitForTimeout();
    // A completed handshake decides, even if an error came as well.
    if (served)
        co_return true;
    m_identity.reset();
    // The server side's error is preferred, since the certificate and key are used there; the
    // client's stands in when there is none.
    m_error = QStringLiteral("TLS could not be served with this PC’s certificate: %1")
                  .arg(error.isEmpty() ? client.errorString() : error);
    co_return false;
}

// Does nothing without an identity or while the certificate still fits the addresses and the time.
// True means the certificate really changed: when ensure() fails the old one stays, and that is no
// renewal.
bool SecureLane::refresh(const QStringList &addresses, const QDateTime &now)
{
    if (!m_identity || own_certificate::stillGood(m_identity->certificate, hostAddresses(addresses), now))
        return false;
    const QSslCertificate before = m_identity->certificate;
    prepareAt(addresses, now);
    return m_identity->certificate != before;
}

void SecureLane::watch(std::chrono::milliseconds interval, std::function<QStringList()> addresses)
{
    // Set before the timer starts, because each tick calls it. It is a function rather than a list
    // so that a tick sees the addresses of that moment.
    m_addresses = std::move(addresses);
    m_watch.start(interval);
}

void SecureLane::stopWatching()
{
    m_watch.stop();
}

QSslConfiguration SecureLane::configuration() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!m_identity)
        return config;
    config.setLocalCertificate(m_identity->certificate);
    config.setPrivateKey(m_identity->key);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // phones bring no certificate
    // WebSocket's usual upgrade is an HTTP/1.1 request, so HTTP/2 is not offered to browsers that
    // would prefer it.
    config.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
    return config;
}

QString SecureLane::fingerprint() const
{
    return m_identity ? own_certificate::fingerprint(m_identity->certificate) : QString();
}

} // namespace corvane
