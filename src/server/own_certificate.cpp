#include "own_certificate.h"

#include "self_signed.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSysInfo>

#include <algorithm>

namespace corvane::own_certificate {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// P-256 where OpenSSL made it, RSA where the Windows system's crypto did.
QSslKey privateKey(const QByteArray &pem)
{
    QSslKey key(pem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    return key;
}

std::optional<TlsIdentity> load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(64 * 1024);
    const qsizetype certAt = bytes.indexOf("-----BEGIN CERTIFICATE-----");
    if (certAt < 0)
        return std::nullopt;
    TlsIdentity identity{QSslCertificate(bytes.mid(certAt), QSsl::Pem),
                         privateKey(bytes.left(certAt))};
    if (identity.certificate.isNull() || identity.key.isNull())
        return std::nullopt;
    return identity;
}

bool writeOwnerOnly(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        if (error)
            *error = QStringLiteral("could not write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool stillGood(const QSslCertificate &certificate, const std::vector<QHostAddress> &addresses, const QDateTime &now)
{
    if (certificate.isNull() || now < certificate.effectiveDate()
        || now.addSecs(std::chrono::seconds(renewBefore).count()) >= certificate.expiryDate())
        return false;
    const QList<QString> named = certificate.subjectAlternativeNames().values(QSsl::IpAddressEntry);
    for (const QHostAddress &address : addresses) {
        const bool found = std::any_of(named.begin(), named.end(), [&](const QString &text) {
            return QHostAddress(text).isEqual(address, QHostAddress::TolerantConversion);
        });
        if (!found)
            return false;
    }
    return true;
}

std::optional<TlsIdentity> ensure(const QString &folder, const std::vector<QHostAddress> &addresses,
                                  const QDateTime &now, QString *error, bool *renewed)
{
    if (renewed)
        *renewed = false;
    const QString path = folder.isEmpty() ? QString() : QDir(folder).filePath(fileName);
    if (!path.isEmpty())
        if (std::optional<TlsIdentity> kept = load(path); kept && stillGood(kept->certificate, addresses, now))
            return kept;
    std::vector<QHostAddress> named = addresses;
    named.emplace_back(QHostAddress::LocalHost);
    const QDateTime utc = now.toUTC();
    // An hour back: a phone whose clock is a little behind still takes it.
    const SelfSignedRequest request{QStringLiteral("Corvane Server on %1").arg(QSysInfo::machineHostName()), named,
                                    utc.addSecs(-3600), utc.addSecs(std::chrono::seconds(lifetime).count())};
    const std::optional<SelfSignedPem> made = makeSelfSigned(request, error);
    if (!made)
        return std::nullopt;
    TlsIdentity identity{QSslCertificate(made->certificate, QSsl::Pem),
                         privateKey(made->key)};
    if (identity.certificate.isNull() || identity.key.isNull()) {
        if (error)
            *error = QStringLiteral("the TLS backend could not read the certificate it was given");
        return std::nullopt;
    }
    if (!folder.isEmpty()) {
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = QStringLiteral("could not make the folder %1").arg(folder);
            return std::nullopt;
        }
        if (!writeOwnerOnly(path, made->key + made->certificate, error))
            return std::nullopt;
    }
    if (renewed)
        *renewed = true;
    return identity;
}

QString fingerprint(const QSslCertificate &certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

} // namespace corvane::own_certificate
