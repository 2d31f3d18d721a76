#include "secure_lane.h"

#include "self_signed.h"

#include <QHostAddress>
#include <QSslSocket>

namespace corvane {

QString secureAddressOf(const QString &plainAddress)
{
    if (!plainAddress.startsWith(QLatin1String("http://")))
        return plainAddress;
    return QStringLiteral("https://") + plainAddress.mid(7);
}

QString fingerprintStart(const QString &fingerprint)
{
    return fingerprint.left(6 * 3 - 1); // six bytes: "AB:CD:EF:01:23:45"
}

SecureLane::SecureLane(std::optional<QString> folder, const std::function<std::unique_ptr<QSettings>()> &store)
{
    if (folder)
        m_folder = *folder;
    else if (store)
        if (const std::unique_ptr<QSettings> settings = store())
            m_folder = identityFolderBeside(*settings);
}

bool SecureLane::prepare(const QStringList &addresses)
{
    m_error.clear();
    if (!QSslSocket::supportsSsl()) {
        m_identity.reset();
        m_error = QStringLiteral("no TLS backend is available");
        return false;
    }
    std::vector<QHostAddress> own;
    for (const QString &text : addresses)
        if (const QHostAddress address(text); !address.isNull())
            own.push_back(address);
    // A failure leaves the last good identity in use (addresses may have moved on).
    if (std::optional<TlsIdentity> identity =
            own_certificate::ensure(m_folder, own, QDateTime::currentDateTimeUtc(), &m_error))
        m_identity = std::move(identity);
    return m_identity.has_value();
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
    config.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
    return config;
}

QString SecureLane::fingerprint() const
{
    return m_identity ? own_certificate::fingerprint(m_identity->certificate) : QString();
}

} // namespace corvane
