#pragma once
// What the secure lane serves with: this PC's certificate for its addresses, kept beside
// the settings, and the TLS settings the gate hands to each TLS connection.
#include "own_certificate.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSettings>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// The same page on the secure lane: https:// for http:// (the pairing key stays).
QString secureAddressOf(const QString &plainAddress);
// The fingerprint's first characters, enough to tell this PC's certificate from another's.
QString fingerprintStart(const QString &fingerprint);

class SecureLane : public QObject {
    Q_OBJECT
public:
    // folder: where the certificate is kept; unset: beside the settings of the store (or,
    // without a store, for this run only); empty: for this run only.
    SecureLane(std::optional<QString> folder, const std::function<std::unique_ptr<QSettings>()> &store);
    ~SecureLane();

    // At each start, with the PC's addresses: the kept certificate, or a new one when
    // they are not all in it or its end is near. False (and error()) when none could be
    // had: the plain lane still serves.
    bool prepare(const QStringList &addresses);
    // After prepare: one handshake served with the identity to a client in this process,
    // over loopback. Not every system's TLS can serve (Wine's schannel has no server side;
    // a key that is not the certificate's fails too): then the lane is off and error() says
    // why, rather than a secure address that never answers. Done within `limit`.
    QCoro::Task<bool> tryServing(std::chrono::milliseconds limit);
    // While serving, the same look again: when the PC's addresses are no longer all in the
    // certificate in use, or its end is near (at `now`), a new one is made and kept. True
    // when the lane now serves another certificate. Without one in use, nothing.
    bool refresh(const QStringList &addresses, const QDateTime &now);
    // refresh() every `interval` with `addresses()` and the clock, telling renewed() after
    // each change (the gate is then given configuration()). Until stopWatching().
    void watch(std::chrono::milliseconds interval, std::function<QStringList()> addresses);
    void stopWatching();
    bool ready() const { return m_identity.has_value(); }
    QSslConfiguration configuration() const;
    // "AB:CD:…" (SHA-256 of the certificate), empty while there is none.
    QString fingerprint() const;
    QString error() const { return m_error; }
    QString folder() const { return m_folder; }

signals:
    // The watch made a new certificate: the lane serves configuration() from now on.
    void renewed();

private:
    bool prepareAt(const QStringList &addresses, const QDateTime &now);

    QString m_folder;
    std::optional<TlsIdentity> m_identity;
    QString m_error;
    QTimer m_watch;
    std::function<QStringList()> m_addresses;
};

// How often a running server looks again at this PC's addresses for its certificate.
inline constexpr std::chrono::seconds addressRecheck{30};

} // namespace corvane
