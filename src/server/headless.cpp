#include "headless.h"

#include "secure_lane.h"
#include "server_platform.h"
#include "terminal_qr.h"

#include <algorithm>

namespace corvane {

HeadlessRunner::HeadlessRunner(WsServer &server, FILE *out, FILE *err, QObject *parent)
    : QObject(parent), m_server(server), m_out(out), m_err(err)
{
}

void HeadlessRunner::line(const QString &text, FILE *to)
{
    FILE *stream = to ? to : m_out;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

QCoro::Task<bool> HeadlessRunner::begin()
{
    co_await m_server.start();
    if (!m_server.running()) {
        const QString why = m_server.startError().isEmpty() ? QStringLiteral("the server could not start")
                                                            : m_server.startError();
        line(QStringLiteral("corvane: cannot start: %1.").arg(why), m_err);
        co_return false;
    }
    const QString address = QStringLiteral("%1:%2").arg(m_server.ip()).arg(m_server.port());
    line(QStringLiteral("Corvane Server is running without a window."));
    line(QStringLiteral("Pairing address: %1").arg(address));
    // With approval on, the browser address carries the pairing key: a phone that opens
    // it (or scans its code) joins without being asked about.
    const QString browserAddress = m_server.askBeforeJoining()
                                       ? pairingPageAddress(m_server.ip(), m_server.port(), m_server.pairingKey())
                                       : QStringLiteral("http://%1/").arg(address);
    line(QStringLiteral("Browser address: %1").arg(browserAddress));
    if (m_server.secureLane()) {
        line(QStringLiteral("Motion aim (Android): %1").arg(secureAddressOf(browserAddress)));
        line(QStringLiteral("  The phone warns once that the connection is not private (this PC signed its own "
                            "certificate): tap Advanced, then Proceed."));
        m_fingerprint = m_server.certificateFingerprint();
        line(QStringLiteral("  This PC’s certificate (SHA-256): %1").arg(m_fingerprint));
    } else if (const QString why = m_server.secureLaneError(); !why.isEmpty()) {
        line(QStringLiteral("Motion aim (Android): not available, plain http only (%1)").arg(why));
    }
    const QStringList others = m_server.allIps().mid(1);
    if (!others.isEmpty())
        line(QStringLiteral("Other addresses of this PC: %1").arg(others.join(QStringLiteral(", "))));
    for (const QString &advice : m_server.advice().terminalLines(m_server.setupFacts()))
        line(advice);
    const QString simulate = qEnvironmentVariable("CORVANE_SIMULATE");
    if (simulate == QLatin1String("1"))
        line(QStringLiteral("Simulated devices: on (CORVANE_SIMULATE=1); nothing reaches the real keyboard, mouse or bus"));
    else if (simulate == QLatin1String("uinput"))
        line(QStringLiteral("Simulated devices: on (CORVANE_SIMULATE=uinput); nothing reaches the kernel’s uinput"));
    if (m_server.ip() != QLatin1String("(unknown)")) {
        line(QString());
        const bool colours = isTerminal(m_out);
        QString qr = terminalQr(address, colours);
        qr.chop(1);
        line(qr);
        line(QString());
        line(QStringLiteral("No app? Scan this code with the phone’s camera to play in its browser:"));
        line(QString());
        qr = terminalQr(browserAddress, colours);
        qr.chop(1);
        line(qr);
        line(QString());
    }
    if (m_server.askBeforeJoining())
        line(QStringLiteral("New phones wait until you answer y or n here; a phone that scans the browser code "
                            "joins by itself."));
    line(QStringLiteral("Scan the code or type the address in the phone app. Press Ctrl+C to stop."));
    m_watching = true;
    connect(&m_server, &WsServer::changed, this, &HeadlessRunner::report);
    connect(&m_server, &WsServer::linkChanged, this, &HeadlessRunner::reportLink);
    connect(&m_server, &WsServer::identityClaimed, this, &HeadlessRunner::reportClaim);
    report();
    co_return true;
}

namespace {
// "Player 1", or with the name the owner gave the phone "Player 1 (Anna’s phone)".
QString playerName(int number, const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Player %1").arg(number) : QStringLiteral("Player %1 (%2)").arg(number).arg(name);
}
} // namespace

void HeadlessRunner::report()
{
    if (!m_watching)
        return;
    // Made anew while running (the PC's addresses changed): phones warn once more.
    if (const QString fingerprint = m_server.certificateFingerprint();
        m_server.secureLane() && !m_fingerprint.isEmpty() && fingerprint != m_fingerprint) {
        m_fingerprint = fingerprint;
        line(QStringLiteral("Motion aim (Android): a new certificate for this PC’s addresses (SHA-256): %1")
                 .arg(fingerprint));
    }
    std::map<const ConnectedPlayer *, Seen> now;
    for (const PlayerPtr &player : m_server.players()) {
        const ConnectedPlayer *key = player.get();
        const auto before = m_seen.find(key);
        const QString name = m_server.phoneNames().nameOf(player->trustId());
        now[key] = {player->number(), player->address(),
                    before == m_seen.end() ? LinkBand::unknown : before->second.band, name};
        if (before == m_seen.end())
            line(QStringLiteral("%1 joined from %2 (%3)")
                     .arg(playerName(player->number(), name))
                     .arg(player->address(),
                          player->hasPad() ? QStringLiteral("virtual controller") : QStringLiteral("no virtual controller")));
        else if (before->second.number != player->number())
            line(QStringLiteral("Player %1 from %2 is now player %3 (its controller slot)")
                     .arg(before->second.number)
                     .arg(player->address())
                     .arg(player->number()));
    }
    for (const auto &[key, seen] : m_seen)
        if (!now.count(key))
            line(QStringLiteral("%1 left (%2)").arg(playerName(seen.number, seen.name)).arg(seen.address));
    m_seen = std::move(now);
    askNext();
}

namespace {
// An answer this soon after the question changed under it was meant for the phone asked
// about before: strangers from other addresses can push that phone out at any moment.
constexpr qint64 answerAgainWithinMs = 1000;

// name: the one the owner gave it before, if any.
QString describe(const WaitingPhone &phone, const QString &name)
{
    return QStringLiteral("%1 at %2 (%3)")
        .arg(name.isEmpty() ? QStringLiteral("the phone") : name, phone.address,
             phone.kind == PhoneKind::browser ? QStringLiteral("in a browser") : QStringLiteral("Corvane app"));
}
} // namespace

void HeadlessRunner::askNext()
{
    const std::vector<WaitingPhone> waiting = m_server.waitingPhones();
    if (m_asked) {
        if (std::find(waiting.begin(), waiting.end(), *m_asked) != waiting.end())
            return; // still waiting for the answer
        line(QStringLiteral("No longer waiting: %1.").arg(describe(*m_asked, m_server.phoneNames().nameOf(m_asked->trustId))));
        m_asked.reset();
        m_askedInstead.start();
    }
    if (waiting.empty())
        return;
    m_asked = waiting.front();
    QString question = describe(*m_asked, m_server.phoneNames().nameOf(m_asked->trustId));
    question[0] = question[0].toUpper();
    line(QStringLiteral("%1 wants to join. Allow it? [y/n]").arg(question));
}

void HeadlessRunner::answer(const QByteArray &text)
{
    const QByteArray word = text.trimmed().toLower();
    if (word.isEmpty())
        return;
    if (!m_asked) {
        line(QStringLiteral("No phone is waiting to join."));
        return;
    }
    const bool yes = word == "y" || word == "yes";
    if (!yes && word != "n" && word != "no") {
        line(QStringLiteral("Please answer y or n."));
        return;
    }
    if (m_askedInstead.isValid() && m_askedInstead.elapsed() < answerAgainWithinMs) {
        line(QStringLiteral("The phone asked about left just now; this question is about %1: please answer again.")
                 .arg(describe(*m_asked, m_server.phoneNames().nameOf(m_asked->trustId))));
        return;
    }
    const WaitingPhone phone = *std::exchange(m_asked, std::nullopt);
    m_askedInstead.invalidate();
    // Answered: told here first, then whatever follows (the player joining, the next
    // question) as the server reports it.
    line(yes ? QStringLiteral("Allowed: %1 is remembered and joins.").arg(describe(phone, m_server.phoneNames().nameOf(phone.trustId)))
             : QStringLiteral("Denied: %1 is turned away.").arg(describe(phone, m_server.phoneNames().nameOf(phone.trustId))));
    if (yes)
        m_server.allowPhone(phone.id);
    else
        m_server.denyPhone(phone.id);
    askNext();
}

void HeadlessRunner::renewPairingKey()
{
    m_server.renewPairingKey();
    line(QStringLiteral("A new pairing key was made: browser codes shown before no longer pair."));
}

void HeadlessRunner::reportClaim(int number)
{
    line(QStringLiteral("Refused: another device claims to be Player %1’s phone (player %1 plays on).").arg(number));
}

void HeadlessRunner::reportLink(const PlayerPtr &player)
{
    if (!m_watching)
        return;
    const auto seen = m_seen.find(player.get());
    const PlayerLink &link = player->link();
    if (seen == m_seen.end() || link.band == seen->second.band || link.band == LinkBand::unknown)
        return;
    seen->second.band = link.band;
    if (link.band == LinkBand::noAnswer)
        line(QStringLiteral("Player %1 link: no answer").arg(player->number()));
    else
        line(QStringLiteral("Player %1 link: %2 (%3)").arg(player->number()).arg(linkBandName(link.band), linkText(link)));
}

QCoro::Task<> HeadlessRunner::end()
{
    line(QStringLiteral("Stopping…"));
    co_await m_server.stop();
    m_watching = false;
    line(QStringLiteral("Stopped: keys released, virtual controllers removed."));
}

} // namespace corvane
