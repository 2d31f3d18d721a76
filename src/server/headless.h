#pragma once

#include "ws_server.h"

#include <QElapsedTimer>
#include <QObject>
#include <QCoro/QCoroTask>

#include <cstdio>
#include <map>
#include <optional>

namespace corvane {

// The connection server without a window: prints the pairing address, a QR code, a line
// per player that joins or leaves and one when a player's link changes band, and stops
// cleanly on request.
class HeadlessRunner : public QObject {
    Q_OBJECT
public:
    HeadlessRunner(WsServer &server, FILE *out = stdout, FILE *err = stderr, QObject *parent = nullptr);

    // Starts the server and prints what a user needs to pair. Answers false (after
    // one error line) when it could not start.
    QCoro::Task<bool> begin();
    // Stops the server: keys and buttons released, pads removed, then phones closed.
    QCoro::Task<> end();

    // A new pairing key before the start: browser codes shown before stop pairing. The
    // key itself is printed (in the browser address) only when phones are asked about.
    void renewPairingKey();

    // A line typed (or piped) in answer to the question about a waiting phone: y or n.
    void answer(const QByteArray &text);

private:
    void _line(const QString &text, FILE *to = nullptr);
    void _report();
    void _reportCertificate();
    void _reportLink(const PlayerPtr &player);
    void _reportClaim(int number);
    // One question at a time, about the phone that has waited longest.
    void _askNext();

    WsServer &m_server; // started and stopped here; the rest through its views
    PlayersView &m_players;
    AdmissionView &m_admission;
    SetupView &m_setup;
    FILE *m_out;
    FILE *m_err;
    bool m_watching = false;
    struct Seen {
        int number;
        QString address;
        LinkBand band = LinkBand::unknown; // the last one printed
        QString name; // the owner gave its phone, when it joined
    };
    std::map<const ConnectedPlayer *, Seen> m_seen;
    QString m_fingerprint; // of the certificate last printed
    std::optional<WaitingPhone> m_asked; // the phone the last question was about
    // Since the phone asked about left unanswered and another was asked about instead.
    QElapsedTimer m_askedInstead;
};

} // namespace corvane
