#include "phone_proof.h"

#include "phone_trust.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>

namespace corvane {

namespace {
constexpr qsizetype secretBytes = 32;

QByteArray hmac(QByteArrayView key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key.toByteArray(), QCryptographicHash::Sha256);
}
} // namespace

QByteArray newProofNonce() { return newPhoneKey(); }

bool isHexDigest(QByteArrayView text)
{
    return text.size() == 2 * secretBytes
           && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

QByteArray deviceSecret(QByteArrayView deviceKey) { return QCryptographicHash::hash(deviceKey, QCryptographicHash::Sha256); }

QByteArray deviceId(QByteArrayView secret) { return QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex(); }

QByteArray deviceProof(QByteArrayView secret, QByteArrayView nonce)
{
    return hmac(secret, "corvane device " + nonce.toByteArray()).toHex();
}

QByteArray pairProof(QByteArrayView pairingKey, QByteArrayView nonce, QByteArrayView id)
{
    return hmac(pairingKey, "corvane pair " + nonce.toByteArray() + ' ' + id.toByteArray()).toHex();
}

QByteArray sealSecret(QByteArrayView pairingKey, QByteArrayView nonce, QByteArrayView secret)
{
    QByteArray pad = hmac(pairingKey, "corvane seal " + nonce.toByteArray());
    for (qsizetype i = 0; i < pad.size() && i < secret.size(); ++i)
        pad[i] = char(pad[i] ^ secret[i]);
    return pad.toHex();
}

std::optional<QByteArray> unsealSecret(QByteArrayView pairingKey, QByteArrayView nonce, QByteArrayView seal)
{
    if (!isHexDigest(seal))
        return std::nullopt;
    const QByteArray sealed = QByteArray::fromHex(seal.toByteArray());
    QByteArray secret = hmac(pairingKey, "corvane seal " + nonce.toByteArray());
    for (qsizetype i = 0; i < secretBytes; ++i)
        secret[i] = char(secret[i] ^ sealed[i]);
    return secret;
}

bool deviceProofHolds(QByteArrayView secret, QByteArrayView nonce, QByteArrayView proof)
{
    return secret.size() == secretBytes && sameSecret(deviceProof(secret, nonce), proof);
}

bool pairProofHolds(QByteArrayView pairingKey, QByteArrayView nonce, QByteArrayView id, QByteArrayView proof)
{
    return !pairingKey.isEmpty() && sameSecret(pairProof(pairingKey, nonce, id), proof);
}

} // namespace corvane
