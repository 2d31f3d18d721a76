/*
 * Computes and checks the SHA-256 chain links and the HMAC answers a page gives to a nonce. The
 * functions hold no state: callers pass in the link, tip, nonce or key each time. The proof
 * builders return hex text, and the matching checks rebuild that text and compare it through
 * sameSecret, while chainSteps tells how far a link lies below a tip.
 */
#include "phone_proof.h"

#include "phone_trust.h"
#include "wire_messages.h"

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
    return isHexDigestText(std::string_view(text.data(), std::size_t(text.size())));
}

QByteArray deviceSecret(QByteArrayView deviceKey) { return QCryptographicHash::hash(deviceKey, QCryptographicHash::Sha256); }

QByteArray chainLink(QByteArrayView seed, int steps)
{
    QByteArray link = seed.toByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int i = 0; i < steps; ++i) {
        // The hash object gathers everything added to it, so without the reset each round would
        // also cover the earlier links.
        hash.reset();
        hash.addData(link);
        link = hash.result();
    }
    return link;
}

QByteArray chainAnchor(QByteArrayView seed) { return chainLink(seed, chainLength); }

QByteArray deviceId(QByteArrayView anchor) { return QCryptographicHash::hash(anchor, QCryptographicHash::Sha256).toHex(); }

int chainSteps(QByteArrayView link, QByteArrayView tip, int maxSteps)
{
    if (link.size() != secretBytes || tip.size() != secretBytes)
        return 0;
    QByteArray value = link.toByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashing comes before comparing, so a link equal to the tip does not count as zero steps.
    // With tip x_10, x_9 gives 1 and x_7 gives 3, or 0 if maxSteps is 2.
    for (int j = 1; j <= maxSteps; ++j) {
        hash.reset();
        hash.addData(value);
        value = hash.result();
        if (value == tip) // the tip is public: no need to hide where they differ
            return j;
    }
    return 0;
}

QByteArray deviceProof(QByteArrayView link, QByteArrayView nonce)
{
    return hmac(link, "corvane device " + nonce.toByteArray()).toHex();
}

QByteArray pairProof(QByteArrayView pairingKey, QByteArrayView nonce, QByteArrayView id)
{
    return hmac(pairingKey, "corvane pair " + nonce.toByteArray() + ' ' + id.toByteArray()).toHex();
}

bool deviceProofHolds(QByteArrayView link, QByteArrayView nonce, QByteArrayView proof)
{
    return link.size() == secretBytes && sameSecret(deviceProof(link, nonce), proof);
}

bool pairProofHolds(QByteArrayView pairingKey, QByteArrayView nonce, QByteArrayView id, QByteArrayView proof)
{
    // An empty key is refused first, since anyone could compute an HMAC under it.
    return !pairingKey.isEmpty() && sameSecret(pairProof(pairingKey, nonce, id), proof);
}

} // namespace corvane
