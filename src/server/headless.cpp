/*
 * Runs the server from a terminal: begin() starts it, prints the addresses and codes for pairing,
 * then connects the server's signals, which become printed lines until end(). What was printed
 * last is the state: _report() and _reportLink() compare the live players with m_seen,
 * _reportCertificate() compares with m_fingerprint, and only differences are told. Questions about
 * waiting phones run through m_asked: _askNext() sets it, answer() takes it and passes the
 * decision on to the admission view. m_watching is true from the end of begin() until the server
 * has stopped, and mutes the player, link and admission reports outside that time.
 */
#include "headless.h"

#include "output_choice.h"
#include "secure_lane.h"
#include "server_platform.h"
#include "setup_checks.h"
#include "terminal_qr.h"

#include <algorithm>

namespace corvane {

// The views are kept as references and the streams are neither opened nor closed here, so the
// server and both streams must outlive the runner.
HeadlessRunner::HeadlessRunner(WsServer &server, FILE *out, FILE *err, QObject *parent)
    : QObject(parent), m_server(server), m_players(server.players()), m_admission(server.admission()),
      m_setup(server.setup()), m_out(out), m_err(err)
{
}

void HeadlessRunner::_line(const QString &text, FILE *to)
{
    FILE *stream = to ? to : m_out;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    // Flushed after each line: into a pipe or file, stdio could otherwise hold a line back, and
    // with it a y/n question, until its buffer fills.
    std::fflush(stream);
}

QCoro::Task<bool> HeadlessRunner::begin()
{
    co_await m_server.start();
    // start() gives no result here: whether it worked is read from running(), and the reason, if
    // one was kept, from startError().
    if (!m_server.running()) {
        const QString why = m_setup.startError().isEmpty() ? QStringLiteral("the server could not start")
                                                            : m_setup.startError();
        _line(QStringLiteral("corvane: cannot start: %1.").arg(why), m_err);
        co_return false;
    }
    const QString address = QStringLiteral("%1:%2").arg(m_setup.ip()).arg(m_setup.port());
    _line(QStringLiteral("Corvane Server is running without a window."));
    _line(QStringLiteral("Pairing address: %1").arg(address));
    // The function needs its namespace in front: inside its own initialiser the plain name already
    // means the local variable.
    const QString browserAddress = corvane::browserAddress(m_setup.ip(), m_setup.port(),
                                                           m_admission.askBeforeJoining(), m_admission.pairingKey());
    _line(QStringLiteral("Browser address: %1").arg(browserAddress));
    if (m_admission.secureLane()) {
        _line(QStringLiteral("Motion aim (Android): %1").arg(secureAddressOf(browserAddress)));
        _line(QStringLiteral("  The phone warns once that the connection is not private (this PC signed its own "
                            "certificate): tap Advanced, then Proceed."));
        // Kept for _reportCertificate(). Without a secure lane at the start it stays empty, and
        // later certificates are then not reported.
        m_fingerprint = m_admission.certificateFingerprint();
        _line(QStringLiteral("  This PC’s certificate (SHA-256): %1").arg(m_fingerprint));
    } else if (const QString why = m_admission.secureLaneError(); !why.isEmpty()) {
        _line(QStringLiteral("Motion aim (Android): not available, plain http only (%1)").arg(why));
    }
    // Leaves out the first address of the list; a list of one or none gives an empty rest and no
    // line.
    const QStringList others = m_setup.allIps().mid(1);
    if (!others.isEmpty())
        _line(QStringLiteral("Other addresses of this PC: %1").arg(others.join(QStringLiteral(", "))));
    for (const QString &advice : m_setup.advice().terminalLines(m_setup.facts()))
        _line(advice);
    const Simulation simulation = simulationFromEnvironment();
    if (simulation == Simulation::windowsLibraries)
        _line(QStringLiteral("Simulated devices: on (CORVANE_SIMULATE=1); nothing reaches the real keyboard, mouse or bus"));
    else if (simulation == Simulation::uinput)
        _line(QStringLiteral("Simulated devices: on (CORVANE_SIMULATE=uinput); nothing reaches the kernel’s uinput"));
    // Without a known address both codes are left out, while the address lines above are printed
    // either way. The first code holds the bare ip:port for the app, the second the browser
    // address.
    if (isKnownAddress(m_setup.ip())) {
        _line(QString());
        const bool colours = isTerminal(m_out);
        QString qr = terminalQr(address, colours);
        // The last character is cut because _line() ends the text with a newline of its own.
        qr.chop(1);
        _line(qr);
        _line(QString());
        _line(QStringLiteral("No app? Scan this code with the phone’s camera to play in its browser:"));
        _line(QString());
        qr = terminalQr(browserAddress, colours);
        qr.chop(1);
        _line(qr);
        _line(QString());
    }
    if (m_admission.askBeforeJoining())
        _line(QStringLiteral("New phones wait until you answer y or n here; a phone that scans the browser code "
                            "joins by itself."));
    _line(QStringLiteral("Scan the code or type the address in the phone app. Press Ctrl+C to stop."));
    // Must be true before the first _report() below, which does nothing while it is false.
    m_watching = true;
    connect(&m_players, &PlayersView::changed, this, &HeadlessRunner::_report);
    connect(&m_players, &PlayersView::linkChanged, this, &HeadlessRunner::_reportLink);
    connect(&m_players, &PlayersView::identityClaimed, this, &HeadlessRunner::_reportClaim);
    connect(&m_admission, &AdmissionView::changed, this, [this] {
        if (!m_watching)
            return;
        _reportCertificate();
        _askNext();
    });
    // Players and phones that came while the server was starting may have signalled before the
    // connections above existed, so both run once by hand.
    _report();
    _askNext();
    co_return true;
}

namespace {
// "Player 1", or with the name the owner gave the phone "Player 1 (Anna’s phone)".
QString playerName(int number, const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Player %1").arg(number) : QStringLiteral("Player %1 (%2)").arg(number).arg(name);
}
} // namespace

// Runs on each change of the admission view, so it stays silent unless the fingerprint differs
// from the one last printed. Storing the new one keeps it to one line per certificate.
void HeadlessRunner::_reportCertificate()
{
    // Made anew while running (the PC's addresses changed): phones warn once more.
    if (const QString fingerprint = m_admission.certificateFingerprint();
        m_admission.secureLane() && !m_fingerprint.isEmpty() && fingerprint != m_fingerprint) {
        m_fingerprint = fingerprint;
        _line(QStringLiteral("Motion aim (Android): a new certificate for this PC’s addresses (SHA-256): %1")
                  .arg(fingerprint));
    }
}

// Compares the whole player list with the last snapshot, so a single signal may stand for several
// joins, new numbers and departures, or for none of them.
void HeadlessRunner::_report()
{
    if (!m_watching)
        return;
    std::map<const ConnectedPlayer *, Seen> now;
    for (const PlayerPtr &player : m_players.list()) {
        // The pointer is only a key into m_seen and is not followed once the player is gone.
        // Number, address and name are copied into Seen so that the leaving line can still be
        // printed.
        const ConnectedPlayer *key = player.get();
        const auto before = m_seen.find(key);
        const QString name = m_players.names().nameOf(player->trustId());
        // The band is carried over from the last snapshot; starting again at unknown would make
        // _reportLink() repeat an unchanged band.
        now[key] = {player->number(), player->address(),
                    before == m_seen.end() ? LinkBand::unknown : before->second.band, name};
        if (before == m_seen.end())
            _line(QStringLiteral("%1 joined from %2 (%3)")
                     .arg(playerName(player->number(), name))
                     .arg(player->address(),
                          player->hasPad() ? QStringLiteral("virtual controller") : QStringLiteral("no virtual controller")));
        else if (before->second.number != player->number())
            _line(QStringLiteral("Player %1 from %2 is now player %3 (its controller slot)")
                     .arg(before->second.number)
                     .arg(player->address())
                     .arg(player->number()));
    }
    // Whoever is in the old snapshot but not in the new one has left, so this must run before
    // m_seen is replaced.
    for (const auto &[key, seen] : m_seen)
        if (!now.count(key))
            _line(QStringLiteral("%1 left (%2)").arg(playerName(seen.number, seen.name)).arg(seen.address));
    m_seen = std::move(now);
}

namespace {
// An answer this soon after the question changed under it was meant for the phone asked
// about before: strangers from other addresses can push that phone out at any moment.
constexpr qint64 answerAgainWithinMs = 1000;

// name: the one the owner gave it before, if any.
QString describe(const WaitingPhone &phone, const QString &name)
{
    // One arg() call fills all three places at once, so a "%2" inside a name stays plain text.
    return QStringLiteral("%1 at %2 (%3)")
        .arg(name.isEmpty() ? QStringLiteral("the phone") : name, phone.address,
             phone.kind == PhoneKind::browser ? QStringLiteral("in a browser") : QStringLiteral("Corvane app"));
}
} // namespace

// While the phone asked about still waits, this prints nothing, so the question is not repeated
// when other phones come or go.
void HeadlessRunner::_askNext()
{
    const std::vector<WaitingPhone> waiting = m_admission.waitingPhones();
    if (m_asked) {
        if (std::find(waiting.begin(), waiting.end(), *m_asked) != waiting.end())
            return; // still waiting for the answer
        _line(QStringLiteral("No longer waiting: %1.").arg(describe(*m_asked, m_players.names().nameOf(m_asked->trustId))));
        m_asked.reset();
        // Started even when nobody else is waiting: a phone asked about within the next second
        // falls under the same delay in answer().
        m_askedInstead.start();
    }
    if (waiting.empty())
        return;
    m_asked = waiting.front();
    QString question = describe(*m_asked, m_players.names().nameOf(m_asked->trustId));
    question[0] = question[0].toUpper();
    _line(QStringLiteral("%1 wants to join. Allow it? [y/n]").arg(question));
}

void HeadlessRunner::answer(const QByteArray &text)
{
    const QByteArray word = text.trimmed().toLower();
    if (word.isEmpty())
        return;
    if (!m_asked) {
        _line(QStringLiteral("No phone is waiting to join."));
        return;
    }
    const bool yes = word == "y" || word == "yes";
    if (!yes && word != "n" && word != "no") {
        _line(QStringLiteral("Please answer y or n."));
        return;
    }
    // Example: the phone asked about leaves and another is asked about at once. A "y" 400 ms later
    // is not counted and the question is put again; at 1200 ms it counts. A refused answer does
    // not restart the clock.
    if (m_askedInstead.isValid() && m_askedInstead.elapsed() < answerAgainWithinMs) {
        _line(QStringLiteral("The phone asked about left just now; this question is about %1: please answer again.")
                 .arg(describe(*m_asked, m_players.names().nameOf(m_asked->trustId))));
        return;
    }
    // Taken out of m_asked before the decision is passed on: if that signals a change at once,
    // _askNext() would otherwise report this phone as no longer waiting.
    const WaitingPhone phone = *std::exchange(m_asked, std::nullopt);
    m_askedInstead.invalidate();
    // Answered: told here first, then whatever follows (the player joining, the next
    // question) as the server reports it.
    _line(yes ? QStringLiteral("Allowed: %1 is remembered and joins.").arg(describe(phone, m_players.names().nameOf(phone.trustId)))
             : QStringLiteral("Denied: %1 is turned away.").arg(describe(phone, m_players.names().nameOf(phone.trustId))));
    if (yes)
        m_admission.allowPhone(phone.id);
    else
        m_admission.denyPhone(phone.id);
    // If a change signal has already asked about the next phone, this call finds that question
    // open and prints nothing.
    _askNext();
}

void HeadlessRunner::renewPairingKey()
{
    m_admission.renewPairingKey();
    _line(QStringLiteral("A new pairing key was made: browser codes shown before no longer pair."));
}

void HeadlessRunner::_reportClaim(int number)
{
    _line(QStringLiteral("Refused: another device claims to be Player %1’s phone (player %1 plays on).").arg(number));
}

void HeadlessRunner::_reportLink(const PlayerPtr &player)
{
    if (!m_watching)
        return;
    const auto seen = m_seen.find(player.get());
    const PlayerLink &link = player->link();
    // A player not in m_seen has had no joined line yet, so its link is not told. Unknown is
    // neither printed nor stored: a band that turns unknown and then comes back prints nothing.
    if (seen == m_seen.end() || link.band == seen->second.band || link.band == LinkBand::unknown)
        return;
    seen->second.band = link.band;
    if (link.band == LinkBand::noAnswer)
        _line(QStringLiteral("Player %1 link: no answer").arg(player->number()));
    else
        _line(QStringLiteral("Player %1 link: %2 (%3)").arg(player->number()).arg(linkBandName(link.band), linkText(link)));
}

QCoro::Task<> HeadlessRunner::end()
{
    _line(QStringLiteral("Stopping…"));
    // m_watching stays true during the stop, so players reported as leaving meanwhile still get
    // their lines between these two messages.
    co_await m_server.stop();
    m_watching = false;
    _line(QStringLiteral("Stopped: keys released, virtual controllers removed."));
}

} // namespace corvane
