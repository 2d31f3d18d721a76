#pragma once
// How often one address may try to come in: a bucket of tokens per address that fills
// at a steady rate. Each upgrade takes one; a wrong pairing key takes many more, so that
// guessing keys from one address is held to a few tries a minute. A TLS handshake takes a
// share of one: it costs this PC a signature, while a page over https opens a connection
// for each of its ~25 files.
#include <QElapsedTimer>
#include <QHostAddress>

#include <chrono>
#include <unordered_map>

namespace corvane {

class AttemptLimiter {
public:
    struct Rates {
        int burst = 30;                           // tokens a quiet address starts with
        std::chrono::milliseconds refill{1000};   // one token back this often
        int wrongKeyCost = 12;                    // a wrong pairing key: a minute's worth at most 5 times
        double handshakeCost = 0.125;             // a TLS handshake: 8 a second go on for good
    };

    explicit AttemptLimiter(Rates rates);

    // Takes one token; false (and nothing taken) when the address has none left.
    bool take(const QHostAddress &peer) { return _take(peer, 1.0); }
    // Takes handshakeCost; false (and nothing taken) when the address has less.
    bool takeForHandshake(const QHostAddress &peer) { return _take(peer, m_rates.handshakeCost); }
    // A wrong pairing key from there. The bucket may go below empty: the address then
    // waits until it has filled up again.
    void penalise(const QHostAddress &peer);

private:
    struct Bucket {
        double tokens;
        qint64 at; // ms on m_clock when tokens was last brought up to date
    };
    Bucket &_bucket(const QHostAddress &peer);
    bool _take(const QHostAddress &peer, double cost);

    Rates m_rates;
    QElapsedTimer m_clock;
    std::unordered_map<QString, Bucket> m_buckets;
};

} // namespace corvane
