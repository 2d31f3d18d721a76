#pragma once
// How a browser page shows who it is without anything a listener could use later. The
// page keeps a random seed; its links are x_0 = seed, x_(i+1) = SHA-256(x_i), and its
// anchor is A = x_L (L = chainLength). The server keeps one value per phone, the tip T
// (at first the anchor), which is public: it checks a link, it cannot make one.
//   id      = hex SHA-256(A of the page's first chain)   who the page is (public, stable)
// On each connection the server sends a fresh nonce N and the page answers with the
// next link down its chain, never sent before:
//   link    = hex x_(L-1-c)                              c: links the page has sent
//   proof   = hex HMAC(link, "corvane device " + N)      the link, on this connection
//   anchor  = hex A                                      its chain now (public)
//   next    = hex A' of a new chain, when the old one runs low (a re-anchor)
//   pair    = hex HMAC(pairing key, "corvane pair " + N + " " + hex SHA-256(A)), with
//             the QR code (the same as id until the page first re-anchors)
// A remembered phone's link holds when SHA-256^j(link) = T for 1 <= j <= chainWindow;
// then the link (or, with next, A') is the new tip, kept before the phone is answered.
// A stranger is known by hex SHA-256(A), and a page told to wait takes that as its id.
// A link once seen is at or above the tip, so worth nothing. A stranger's link is
// checked against its anchor (j up to L) only when the owner allows it or its pairing
// proof holds; it is then remembered with that link as its tip. The page's side is
// src/web/page/pairing.js; both are checked against the same worked example.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace corvane {

inline constexpr int chainLength = 4096;
// Links a page may have spent on connections the server never saw the hello of.
inline constexpr int chainWindow = 16;

// A fresh nonce for one connection: 128 bits from the system's generator, base64url.
QByteArray newProofNonce();
// Whether text is 64 lower-case hex digits (a SHA-256 or HMAC value as the page writes it).
bool isHexDigest(QByteArrayView text);

// The seed a page with the device key of earlier versions starts its first chain
// from (32 bytes): what the trust store kept for such a phone.
QByteArray deviceSecret(QByteArrayView deviceKey);
// SHA-256 applied `steps` times (32 bytes in, 32 out).
QByteArray chainLink(QByteArrayView seed, int steps);
QByteArray chainAnchor(QByteArrayView seed);
// The public id of a chain's anchor (64 hex digits).
QByteArray deviceId(QByteArrayView anchor);
// The j in [1, maxSteps] with SHA-256^j(link) = tip, or 0.
int chainSteps(QByteArrayView link, QByteArrayView tip, int maxSteps);

QByteArray deviceProof(QByteArrayView link, QByteArrayView nonce);
QByteArray pairProof(QByteArrayView pairingKey, QByteArrayView nonce, QByteArrayView id);

// Checks in time that does not depend on where the values differ.
bool deviceProofHolds(QByteArrayView link, QByteArrayView nonce, QByteArrayView proof);
bool pairProofHolds(QByteArrayView pairingKey, QByteArrayView nonce, QByteArrayView id, QByteArrayView proof);

} // namespace corvane
