#pragma once
// Phones past the handshake that do not play yet. A browser page is sent a fresh nonce
// and first shows who it is (the next link of its hash chain, and the pairing key when
// it came from the QR code) by answering it (phone_proof.h); a wrong answer is charged to its address
// at once and ends the connection. With approval on, a phone the owner has not allowed
// waits here — no number, no controller, nothing it sends reaches an output — until the
// owner allows or denies it, or for at most a minute. Only strangers wait: a phone that
// proved who it is never takes a waiting place. A phone that may play is handed on with
// joined().
#include "phone_trust.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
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
struct Hello;

// An address the owner said no to, and until when nobody from there is asked about.
struct SaidNo {
    QString address;
    std::chrono::milliseconds left; // from now
    bool operator==(const SaidNo &other) const { return address == other.address; }
};

class PhoneApproval : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int maxWaiting = 4;                              // strangers held at once, in all
        int maxWaitingPerAddress = 2;
        std::chrono::milliseconds answerWait{60000};     // then the phone is let go
        std::chrono::milliseconds helloWait{2000};       // for a page to say who it is
        std::chrono::milliseconds denyHold{60000};       // after a first No; doubled for each repeat
        std::chrono::milliseconds maxDenyHold{30 * 60000};
        // Pages still saying who they are (at most helloWait each), in all and from one address.
        int maxSaying = 64;
        int maxSayingPerAddress = 8;
    };
    // The number of the player that plays as this identity now, or 0.
    using PlayingCheck = std::function<int(const PhoneIdentity &)>;

    PhoneApproval(PhoneTrust &trust, AttemptLimiter &limiter, Limits limits, QObject *parent = nullptr);
    ~PhoneApproval() override;

    void setPlayingCheck(PlayingCheck check) { m_playing = std::move(check); }

    bool asking() const { return m_asking; }
    // Off: every phone waiting now joins.
    void setAsking(bool ask);

    // A phone past its handshake. Joins at once, or is held here.
    void arrive(WsConnection *socket, PhoneKind kind);

    std::vector<WaitingPhone> waiting() const;
    // Allowed phones are remembered (a browser by its chain, an app by its address).
    bool allow(quint64 id);
    // Closed with a policy close (1008); nobody from its address is asked about for a
    // while (a minute, twice as long for each repeat within the hour), whatever key it
    // brings.
    bool deny(quint64 id);
    // The addresses under a No now, and taking one back: they may ask again at once.
    std::vector<SaidNo> saidNo() const;
    bool takeBackNo(const QString &address);
    // The owner sent a player away: it is forgotten, and must be allowed again even
    // with a pairing key.
    void sendAway(const PhoneIdentity &who);
    // Every phone held here is let go (the server stops).
    void clear();

signals:
    // The phone may play. firstMessage: a message it sent before that still counts
    // (a page that gave no hello), or empty.
    void joined(corvane::WsConnection *socket, const corvane::PhoneIdentity &who, const std::string &firstMessage);
    // The list of waiting phones, or of addresses under a No, changed.
    void changed();
    // A second connection proved an identity that plays as player `number`: it was
    // refused, and the player plays on.
    void claimed(int number, const corvane::PhoneIdentity &who);

private:
    struct Held;
    struct NoRecord {
        qint64 until = 0; // on m_clock
        qint64 at = 0;    // the last No
        int strikes = 0;
    };
    Held *_find(quint64 id) const;
    // What a phone sends before it plays (wire_messages.h): a page's hello, or any other
    // frame.
    void _onHello(quint64 id, const Hello &hello);
    void _onFirstFrame(quint64 id, std::string_view text);
    void _settleHello(Held &held, const Hello &hello);
    // A stranger page that may play is remembered by its chain, when the link it showed
    // is of that chain; false (and not known from then on) when it is not.
    bool _rememberStranger(Held &held);
    // Not proved: waits for the owner, unless its address is under a No.
    void _asStranger(Held &held);
    // Proved (or allowed): plays, unless its identity plays already.
    void _admit(Held &held);
    bool _claimedElsewhere(Held &held);
    void _failedProof(Held &held);
    void _startWaiting(Held &held);
    // Frees a place for a newcomer from peer among the held phones that are (waiting)
    // or are not (still saying who they are) waiting.
    void _makeRoom(const QHostAddress &peer, bool waitingPlaces);
    void join(Held &held, const std::string &firstMessage = {});
    // Takes it out and lets the connection go (with a close frame when code is given).
    void drop(Held &held, std::uint16_t code = 0, std::string_view reason = {});
    QString _holdKey(const PhoneIdentity &who) const;
    qint64 _noLeft(const QString &address);
    void _turnAwayUnderNo(Held &held, qint64 leftMs);
    void _scheduleNoEnd();

    PhoneTrust &m_trust;
    AttemptLimiter &m_limiter;
    Limits m_limits;
    PlayingCheck m_playing;
    bool m_asking = false;
    quint64 m_nextId = 1;
    std::vector<std::unique_ptr<Held>> m_held; // oldest first
    std::set<QString> m_sentAway;             // by holdKey: pairing keys do not bring these back
    std::map<QString, NoRecord> m_saidNo;      // by address
    QElapsedTimer m_clock;
    QTimer *m_noEnds;                          // when the next No runs out
};

} // namespace corvane
