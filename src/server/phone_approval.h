#pragma once
// Phones past the handshake that do not play yet. A browser page first says who it is
// (its device key, and the pairing key when it came from the QR code); with approval
// on, a phone the owner has not allowed waits here — no number, no controller, nothing
// it sends reaches an output — until the owner allows or denies it, or for at most a
// minute. A phone that may play is handed on with joined().
#include "phone_trust.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QTimer;

namespace corvane {

class AttemptLimiter;
class WsConnection;

// What the server sends a phone that waits. The app ignores message types it does not
// know; the browser page shows that it waits.
inline constexpr std::string_view waitingMessage = R"({"type":"waiting"})";

class PhoneApproval : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int maxWaiting = 4;                              // held at once, in all
        int maxWaitingPerAddress = 2;
        std::chrono::milliseconds answerWait{60000};     // then the phone is let go
        std::chrono::milliseconds helloWait{2000};       // for a page to say who it is
        std::chrono::milliseconds denyHold{60000};       // a denied phone is turned away this long
    };

    PhoneApproval(PhoneTrust &trust, AttemptLimiter &limiter, Limits limits, QObject *parent = nullptr);
    ~PhoneApproval() override;

    bool asking() const { return m_asking; }
    // Off: every phone waiting now joins.
    void setAsking(bool ask);

    // At the gate, before the handshake: whether a phone from there may come in now
    // (it might have to wait, and waiting places are few).
    bool hasRoomFor(const QHostAddress &peer, bool browser) const;
    // A phone past its handshake. Joins at once, or is held here.
    void arrive(WsConnection *socket, PhoneKind kind);

    std::vector<WaitingPhone> waiting() const;
    // Allowed phones are remembered (a browser by its device key, an app by its address).
    bool allow(quint64 id);
    // Closed with a policy close (1008); the same phone is turned away for a while.
    bool deny(quint64 id);
    // The owner sent a player away: it is forgotten, and must be allowed again even
    // with a pairing key.
    void sendAway(const PhoneIdentity &who);
    // Every phone held here is let go (the server stops).
    void clear();

signals:
    // The phone may play. firstMessage: a message it sent before that still counts
    // (a page that gave no hello), or empty.
    void joined(corvane::WsConnection *socket, const corvane::PhoneIdentity &who, const std::string &firstMessage);
    // The list of waiting phones changed.
    void changed();

private:
    struct Held;
    Held *find(quint64 id) const;
    void onMessage(quint64 id, std::string_view text);
    void decide(Held &held, bool pairedByKey);
    void startWaiting(Held &held);
    void join(Held &held, const std::string &firstMessage = {});
    // Takes it out and lets the connection go (with a close frame when code is given).
    void drop(Held &held, std::uint16_t code = 0, std::string_view reason = {});
    QString holdKey(const PhoneIdentity &who) const;
    bool onHold(const PhoneIdentity &who);

    PhoneTrust &m_trust;
    AttemptLimiter &m_limiter;
    Limits m_limits;
    bool m_asking = false;
    quint64 m_nextId = 1;
    std::vector<std::unique_ptr<Held>> m_held;
    std::set<QString> m_sentAway;             // by holdKey: pairing keys do not bring these back
    std::map<QString, qint64> m_deniedUntil; // by holdKey, ms since the epoch
};

} // namespace corvane
