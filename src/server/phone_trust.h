#pragma once
// Which phones the owner has allowed, and the pairing key that the browser QR code
// carries. Kept in the preferences store:
//   "ask_new_phones_v1"     "true" or "false": whether a new phone waits for the owner
//   "pairing_key_v1"        the browser QR code's key (22 characters, base64url)
//   "remembered_phones_v1"  JSON array of the phones allowed, oldest first
// A browser phone is known by the public id of its page's hash chain, with the chain's
// tip: the last link it showed (phone_proof.h). Neither is a secret: nothing kept here
// or sent lets anyone show a link below the tip. An app phone is known by its address.
// Browser phones kept by the secret of earlier versions (an id and no tip) are moved to
// the chain that secret starts when the list is read. The file is kept readable by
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
#include <utility>
#include <vector>

namespace corvane {

enum class PhoneKind { app, browser };

// Who a phone is, as far as the server can tell.
struct PhoneIdentity {
    PhoneKind kind = PhoneKind::app;
    QString address;
    QString device; // a browser's chain id (phone_proof.h); empty while it has shown none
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
    QString id;        // browser: its chain id; app: its address
    QString address;   // where it last came from
    QDateTime allowed; // when the owner allowed it (UTC)
    QByteArray tip;    // browser: the last link it showed (32 bytes)
    QByteArray before; // browser: its old chain's tip, while its page may not have moved on
    bool operator==(const RememberedPhone &) const = default;
};

// A new random key: 128 bits from the system's generator, in base64url without padding
// (22 characters), fit for a URL fragment.
QByteArray newPhoneKey();
// Whether text has the form of such a key; anything else a phone sends is not one.
bool isPhoneKey(QByteArrayView text);
// What earlier versions kept of a device key: its SHA-256, in hex.
QString deviceFingerprint(QByteArrayView deviceKey);
// Compares two secrets in time that depends on their lengths only.
bool sameSecret(QByteArrayView a, QByteArrayView b);
// The browser address that pairs by itself: http://HOST:PORT/#pair=KEY. The key is in
// the fragment, which a browser never sends in a request; the page reads it.
QString pairingPageAddress(const QString &host, quint16 port, const QByteArrayView key);
// The browser address this PC shows a phone: http://HOST:PORT/, or while new phones must
// be allowed the one that pairs by itself, so a phone that opens it (or scans its code)
// joins without being asked about.
QString browserAddress(const QString &host, quint16 port, bool askBeforeJoining, const QByteArrayView key);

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
    // The browser phones load() moved from the secret of earlier versions to a chain:
    // old id, new id.
    const std::vector<std::pair<QString, QString>> &movedIds() const { return m_moved; }
    // The remembered browser phone with this id, or nothing.
    const RememberedPhone *browser(const QString &id) const;
    // A link below a tip was shown: the tips from now on, kept at once.
    void advance(const QString &id, const QByteArray &tip, const QByteArray &before = {});
    bool knows(PhoneKind kind, const QString &id) const;
    // Adds the phone (a browser with its tip), or notes the address it now comes from.
    void remember(PhoneKind kind, const QString &id, const QString &address, const QByteArray &tip = {});
    // False when it was not remembered.
    bool forget(PhoneKind kind, const QString &id);

private:
    void _save();
    std::vector<RememberedPhone>::iterator _find(PhoneKind kind, const QString &id);

    StoreFactory m_openStore;
    bool m_askFirst = true;
    QByteArray m_pairingKey;
    std::vector<RememberedPhone> m_remembered;
    std::vector<std::pair<QString, QString>> m_moved;
};

} // namespace corvane
