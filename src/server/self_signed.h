#pragma once
// Making a self-signed certificate for this PC: one file per OS (self_signed_linux.cpp
// with OpenSSL, self_signed_win32.cpp with the system's CryptoAPI/CNG).
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>

class QSettings;

#include <optional>
#include <vector>

namespace corvane {

struct SelfSignedRequest {
    QString commonName;                // shown by a browser that asks about the certificate
    std::vector<QHostAddress> addresses; // the subject alternative names a browser checks
    QDateTime notBefore;
    QDateTime notAfter;
};

// A fresh key pair (P-256 with OpenSSL; RSA 2048 with the Windows system's crypto, the
// kind its TLS backend takes most surely) and a certificate for it, both PEM: the key as
// unencrypted PKCS #8 ("PRIVATE KEY"). The certificate is for a TLS server only: not a CA, key usage
// digital signature, extended key usage server authentication. On failure: nothing, and
// error says why.
struct SelfSignedPem {
    QByteArray certificate;
    QByteArray key;
};
std::optional<SelfSignedPem> makeSelfSigned(const SelfSignedRequest &request, QString *error);

// The folder the certificate is kept in, beside these settings: the settings file's own
// folder, or (settings in the Windows registry) the program's data folder for the user.
QString identityFolderBeside(const QSettings &settings);

} // namespace corvane
