#pragma once
// This PC's own TLS certificate for the secure lane: made at the first start, kept beside
// the settings (readable by the user only), made anew when the PC's addresses are no
// longer all in it or its end is near.
#include <QDateTime>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace corvane {

struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

namespace own_certificate {

inline constexpr auto lifetime = std::chrono::days(365);
// A certificate this close to its end is renewed at the next start.
inline constexpr auto renewBefore = std::chrono::days(30);
// Key and certificate in one file, written at once: never a key without its certificate.
inline const QString fileName = QStringLiteral("tls-identity.pem");

// Whether the certificate still serves at `now` for these addresses.
bool stillGood(const QSslCertificate &certificate, const std::vector<QHostAddress> &addresses, const QDateTime &now);

// The certificate kept in the folder when it still serves, else a new one, written there
// (mode 0600). An empty folder keeps it for this run only. renewed: a new one was made.
std::optional<TlsIdentity> ensure(const QString &folder, const std::vector<QHostAddress> &addresses,
                                  const QDateTime &now, QString *error, bool *renewed = nullptr);

// The SHA-256 fingerprint as a browser shows it: "AB:CD:…", 32 pairs.
QString fingerprint(const QSslCertificate &certificate);

} // namespace own_certificate
} // namespace corvane
