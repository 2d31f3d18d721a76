#pragma once
// Which phones the owner has allowed, and the pairing key that the browser QR code
// carries. Kept in the preferences store:
//   "ask_new_phones_v1"     "true" or "false": whether a new phone waits for the owner
//   "pairing_key_v1"        the browser QR code's key (22 characters, base64url)
//   "remembered_phones_v1"  JSON array of the phones allowed, oldest first
// A browser phone is known by a fingerprint of the device key its page keeps (the key
// itself is never stored, nor sent: the fingerprint is the secret its page proves it
// holds, see phone_proof.h; it crosses the network once, from a phone allowed by hand
// rather than by the QR code), an app phone by its address. The file is kept readable by
// its owner only. When the list is full, the oldest phone of the address that holds most
// gives way.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

enum class PhoneKind { app, browser };

// Who a phone is, as far as the server can tell.
struct PhoneIdentity {
    PhoneKind kind = PhoneKind::app;
    QString address;
    QString device; // the fingerprint of a browser's device key; empty while it has shown none
    // The id it is remembered by; empty when it cannot be remembered.
    QString trustId() const { return kind == PhoneKind::app ? address : device; }
};

// A phone waiting for the owner's answer, as the window and the terminal show it.
struct WaitingPhone {
    quint64 id = 0;
    PhoneKind kind = PhoneKind::app;
    QString address;
    QString trustId; // what it would be remembered (and named) by
    bool operator==(const WaitingPhone &) const = default;
};

struct RememberedPhone {
    PhoneKind kind = PhoneKind::app;
    QString id;        // browser: its device key's fingerprint; app: its address
    QString address;   // where it last came from
    QDateTime allowed; // when the owner allowed it (UTC)
    bool operator==(const RememberedPhone &) const = default;
};

// A new random key: 128 bits from the system's generator, in base64url without padding
// (22 characters), fit for a URL fragment.
QByteArray newPhoneKey();
// Whether text has the form of such a key; anything else a phone sends is not one.
bool isPhoneKey(QByteArrayView text);
// What is kept of a device key: its SHA-256, in hex.
QString deviceFingerprint(QByteArrayView deviceKey);
// Compares two secrets in time that depends on their lengths only.
bool sameSecret(QByteArrayView a, QByteArrayView b);
// The browser address that pairs by itself: http://HOST:PORT/#pair=KEY. The key is in
// the fragment, which a browser never sends in a request; the page reads it.
QString pairingPageAddress(const QString &host, quint16 port, const QByteArrayView key);

class PhoneTrust {
public:
    using StoreFactory = std::function<std::unique_ptr<QSettings>()>;

    // Without a store everything is kept in memory only.
    explicit PhoneTrust(StoreFactory openStore = {});

    // Reads the stored values; a missing or malformed pairing key is made anew and kept.
    void load();

    bool askFirst() const { return m_askFirst; }
    void setAskFirst(bool ask);

    // The browser QR code's key. Only the owner's own screen and terminal show it.
    const QByteArray &pairingKey() const { return m_pairingKey; }
    bool pairingKeyMatches(QByteArrayView candidate) const;
    // A new key: codes shown before stop pairing.
    void renewPairingKey();

    const std::vector<RememberedPhone> &remembered() const { return m_remembered; }
    // The secret (32 bytes) of the remembered browser phone whose public id this is
    // (phone_proof.h), or nothing.
    std::optional<QByteArray> secretOf(QByteArrayView id) const;
    bool knows(PhoneKind kind, const QString &id) const;
    // Adds the phone, or notes the address it now comes from.
    void remember(PhoneKind kind, const QString &id, const QString &address);
    // False when it was not remembered.
    bool forget(PhoneKind kind, const QString &id);

private:
    void save();
    std::vector<RememberedPhone>::iterator find(PhoneKind kind, const QString &id);

    StoreFactory m_openStore;
    bool m_askFirst = true;
    QByteArray m_pairingKey;
    std::vector<RememberedPhone> m_remembered;
};

} // namespace corvane
