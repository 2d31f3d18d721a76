#pragma once
// How a browser page shows what it holds without sending it. On each connection the
// server sends a fresh nonce; the page answers with HMAC-SHA-256 values over it:
//   secret  = SHA-256(device key)                 what the page's key stands for; the
//                                                 server keeps it for an allowed phone
//   id      = hex SHA-256(secret)                 who the page says it is (public)
//   proof   = hex HMAC(secret, "corvane device " + nonce)
//   pair    = hex HMAC(pairing key, "corvane pair " + nonce + " " + id)
//   seal    = hex (secret XOR HMAC(pairing key, "corvane seal " + nonce))
// pair and seal only while the page has the QR code's pairing key: seal hands the
// server the page's secret, readable only with that key. A captured answer is worth
// nothing on the next connection, which gets another nonce. The page's side is
// src/web/page/pairing.js; both are checked against the same worked example.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace corvane {

// A fresh nonce for one connection: 128 bits from the system's generator, base64url.
QByteArray newProofNonce();
// Whether text is 64 lower-case hex digits (a SHA-256 or HMAC value as the page writes it).
bool isHexDigest(QByteArrayView text);

// The secret a device key stands for (32 bytes), and its public id (64 hex digits).
QByteArray deviceSecret(QByteArrayView deviceKey);
QByteArray deviceId(QByteArrayView secret);

QByteArray deviceProof(QByteArrayView secret, QByteArrayView nonce);
QByteArray pairProof(QByteArrayView pairingKey, QByteArrayView nonce, QByteArrayView id);
QByteArray sealSecret(QByteArrayView pairingKey, QByteArrayView nonce, QByteArrayView secret);
// The secret inside a seal, or nothing when the seal has not the form of one.
std::optional<QByteArray> unsealSecret(QByteArrayView pairingKey, QByteArrayView nonce, QByteArrayView seal);

// Checks in time that does not depend on where the values differ.
bool deviceProofHolds(QByteArrayView secret, QByteArrayView nonce, QByteArrayView proof);
bool pairProofHolds(QByteArrayView pairingKey, QByteArrayView nonce, QByteArrayView id, QByteArrayView proof);

} // namespace corvane
