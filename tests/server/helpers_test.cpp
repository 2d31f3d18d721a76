// The pairing helpers: address ranking, the request-head check, the beacon and the
// firewall/installer steps with stand-in programs.
#include "address_ranking.h"
#include "discovery_broadcaster.h"
#include "player_link.h"
#include "http_head.h"
#include "phone_proof.h"
#include "phone_trust.h"
#include "server_fixture.h"
#include "system_tools.h"
#include "terminal_qr.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QNetworkDatagram>

using namespace corvane;
using namespace corvane::test;

TEST(AddressRanking, RanksAndFiltersInterfaces)
{
    // Whole lists are compared, so each row pins both which addresses remain and their order. An
    // empty list means that no address is left to offer.
    struct Case {
        const char *what;
        std::vector<InterfaceAddresses> interfaces;
        QStringList expected;
    } cases[] = {
        {"Wi-Fi before VPN", {{"WLAN", {"10.8.0.2"}}, {"Wi-Fi", {"192.168.1.20"}}}, {"192.168.1.20", "10.8.0.2"}},
        {"Hyper-V switch skipped, Ethernet kept",
         {{"vEthernet (Default Switch)", {"192.168.50.1"}}, {"Ethernet", {"10.0.0.5"}}}, {"10.0.0.5"}},
        {"vethernet only at the start", {{"My vEthernet", {"10.0.0.7"}}}, {"10.0.0.7"}},
        {"hypervisor adapters skipped whatever they carry",
         {{"VirtualBox Host-Only Network", {"192.168.56.1"}}, {"VMware Network Adapter VMnet8", {"192.168.1.3"}},
          {"vboxnet0", {"192.168.57.1"}}, {"Hyper-V Virtual Ethernet Adapter", {"192.168.2.1"}}},
         {}},
        {"tunnels and loopback skipped",
         {{"Teredo Tunneling Pseudo-Interface", {"10.1.1.1"}}, {"isatap.{GUID}", {"10.1.1.2"}},
          {"6TO4 Adapter", {"10.1.1.3"}}, {"Loopback Pseudo-Interface 1", {"127.0.0.1"}}, {"lo", {"127.0.0.1"}}},
         {}},
        {"172.16-31 private, others score 0 but stay",
         {{"eth0", {"172.32.0.1", "100.64.3.4", "172.20.5.9", "172.15.0.1", "192.168.0.9"}}},
         {"192.168.0.9", "172.20.5.9", "172.32.0.1", "100.64.3.4", "172.15.0.1"}},
        {"equal scores keep their order",
         {{"eth0", {"192.168.1.9"}}, {"eth1", {"192.168.1.2", "192.168.7.7"}}},
         {"192.168.1.9", "192.168.1.2", "192.168.7.7"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rankLocalIps(c.interfaces), c.expected) << c.what;
}

TEST(AddressRanking, ScoresByPrefix)
{
    const std::pair<const char *, int> cases[] = {
        {"192.168.1.20", 30}, {"10.8.0.2", 20},  {"172.16.0.1", 10}, {"172.31.255.1", 10}, {"172.20.5.9", 10},
        {"172.32.0.1", 0},    {"172.15.0.1", 0}, {"172.x.0.1", 0},   {"172.", 0},          {"100.64.3.4", 0},
        {"1.10.0.1", 0},
    };
    for (const auto &[ip, score] : cases)
        EXPECT_EQ(ipScore(QString::fromLatin1(ip)), score) << ip;
}

// The head is found however its bytes arrive, each byte looked at once.
TEST(RequestHead, IsFoundWhereverItsBytesAreSplit)
{
    // This head is 27 bytes long and its closing blank-line sequence takes up the last four, which
    // the step sizes below cut in different places.
    const QByteArray head = "GET / HTTP/1.1\r\nHost: h\r\n\r\n";
    // A client may send its first frames directly behind the head, so the scanner has to keep
    // these bytes apart from the head and hand them on through rest().
    const QByteArray frames = "\x81\x85 pipelined frame";
    // With a step of 2 the closing sequence is spread over three chunks, and with 7 it arrives
    // whole together with one byte of the frames. The last step feeds everything at once. The
    // explicit qsizetype keeps the list to one type.
    for (qsizetype step : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), head.size() + frames.size()}) {
        HeadScanner scanner;
        const QByteArray all = head + frames;
        HeadScanner::State state = HeadScanner::State::incomplete;
        // Feeding stops as soon as the state is no longer incomplete, so the later frame bytes may
        // never reach the scanner. That is why rest() is compared as a prefix of the frames: with
        // a step of 3 the last chunk ends exactly with the head and nothing is left over.
        for (qsizetype at = 0; at < all.size() && state == HeadScanner::State::incomplete; at += step)
            state = scanner.feed(QByteArrayView(all).sliced(at, std::min(step, all.size() - at)));
        EXPECT_EQ(state, HeadScanner::State::complete) << step;
        EXPECT_EQ(scanner.head(), head) << step;
        EXPECT_TRUE(frames.startsWith(scanner.rest())) << step;
    }
    // Each of these is fed in one piece. A line ending without a carriage return is malformed at
    // once, even before any blank line. The long heads pass the limit by the 19 bytes in front of
    // the filler, and a proper ending does not make up for that.
    const std::pair<QByteArray, HeadScanner::State> cases[] = {
        {"GET / HTTP/1.1\r\nHost: h\r\n", HeadScanner::State::incomplete},
        {"GET / HTTP/1.1\nHost: h\n\n", HeadScanner::State::malformed},
        {"GET / HTTP/1.1\r\nHost: h\n", HeadScanner::State::malformed},
        {"GET / HTTP/1.1\r\nX: " + QByteArray(maxRequestHead, 'a'), HeadScanner::State::tooLarge},
        {"GET / HTTP/1.1\r\nX: " + QByteArray(maxRequestHead, 'a') + "\r\n\r\n", HeadScanner::State::tooLarge},
    };
    for (const auto &[bytes, expected] : cases) {
        // The scanner carries its state from one feed to the next, so every case needs a new one.
        HeadScanner scanner;
        EXPECT_EQ(scanner.feed(bytes), expected) << bytes.left(40).toStdString();
    }
}

// What the gate makes of a complete head: the statuses, and the Host it hands on,
// written anew from what it parsed.
TEST(RequestHead, VerdictsAndTheCheckedHost)
{
    const QByteArray handshake = "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    const QByteArray upgrade = "Upgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n";
    const auto get = [](const QByteArray &target, const QByteArray &lines) {
        return "GET " + target + " HTTP/1.1\r\n" + lines + "\r\n";
    };
    using Kind = HeadVerdict::Kind;
    const struct {
        const char *what;
        QByteArray head;
        Kind kind;
        int status;
        QByteArray authority;
    } cases[] = {
        {"app upgrade", get("/", "Host: 10.0.0.5:7777\r\n" + upgrade + handshake), Kind::upgrade, 0, "10.0.0.5:7777"},
        {"query on /", get("/?x=1", "Host: 10.0.0.5\r\n" + upgrade + handshake), Kind::upgrade, 0, "10.0.0.5"},
        {"localhost in capitals", get("/", "Host: LocalHost:7777\r\n" + upgrade + handshake), Kind::upgrade, 0, "localhost:7777"},
        {"leading zeros in the port", get("/", "Host: 127.0.0.1:07777\r\n" + upgrade + handshake), Kind::upgrade, 0,
         "127.0.0.1:7777"},
        {"loopback v6", get("/", "Host: [::1]:7777\r\n" + upgrade + handshake), Kind::upgrade, 0, "[::1]:7777"},
        {"another port (a forward)", get("/", "Host: 10.0.0.5:80\r\n" + upgrade + handshake), Kind::refuse, 400, ""},
        {"page on another port", get("/", "Host: 127.0.0.1:8080\r\n"), Kind::refuse, 400, ""},
        {"name", get("/", "Host: corvane.local\r\n" + upgrade + handshake), Kind::refuse, 400, ""},
        {"text after the address", get("/", "Host: 10.0.0.5 x\r\n" + upgrade + handshake), Kind::refuse, 400, ""},
        {"port 0", get("/", "Host: 10.0.0.5:0\r\n" + upgrade + handshake), Kind::refuse, 400, ""},
        {"port too large", get("/", "Host: 10.0.0.5:65536\r\n" + upgrade + handshake), Kind::refuse, 400, ""},
        {"empty port", get("/", "Host: 10.0.0.5:\r\n" + upgrade + handshake), Kind::refuse, 400, ""},
        {"empty Host", get("/", "Host:\r\n" + upgrade + handshake), Kind::refuse, 400, ""},
        {"no key", get("/", "Host: 10.0.0.5\r\n" + upgrade + "Sec-WebSocket-Version: 13\r\n"), Kind::refuse, 400, ""},
        {"key not base64", get("/", "Host: 10.0.0.5\r\n" + upgrade + "Sec-WebSocket-Version: 13\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=\r\n"), Kind::refuse, 400, ""},
        {"POST upgrade", "POST / HTTP/1.1\r\nHost: 10.0.0.5\r\n" + upgrade + handshake + "\r\n", Kind::refuse, 400, ""},
        {"HTTP/1.0 upgrade", "GET / HTTP/1.0\r\nHost: 10.0.0.5\r\n" + upgrade + handshake + "\r\n", Kind::refuse, 400, ""},
        {"page", get("/", "Host: 10.0.0.5:7777\r\n"), Kind::request, 0, "10.0.0.5:7777"},
        {"HTTP/1.0 page without Host", "GET / HTTP/1.0\r\n\r\n", Kind::request, 0, ""},
        {"Upgrade: h2c", get("/", "Host: 10.0.0.5\r\nConnection: Upgrade\r\nUpgrade: h2c\r\n"), Kind::request, 0, "10.0.0.5"},
        {"broken header line", get("/", "Host: 10.0.0.5\r\nno colon\r\n"), Kind::refuse, 400, ""},
        {"not HTTP", "\x16\x03\x01\x02\x01\r\n\r\n", Kind::refuse, 400, ""},
    };
    // 10.0.0.5 stands for this PC's network address.
    const auto own = [](const QHostAddress &a) { return a == QHostAddress(QStringLiteral("10.0.0.5")); };
    for (const auto &c : cases) {
        const HeadVerdict verdict = vetRequestHead(c.head, own, 7777);
        EXPECT_EQ(verdict.kind, c.kind) << c.what;
        EXPECT_EQ(verdict.status, c.status) << c.what;
        EXPECT_EQ(verdict.authority, c.authority) << c.what;
    }
}

// The worked example the page's test uses too (page_logic.test.mjs), worked out with a
// third implementation (Python's hashlib): what the page sends is what the server checks.
TEST(PhoneProof, TheWorkedExampleAndWhatDoesNotHold)
{
    const QByteArray device = "AbCdEfGhIjKlMnOpQrStU_";
    const QByteArray pairing = "4kX0v9Qm2bYtLr8sWzH1cA";
    const QByteArray nonce = "Zm9vYmFyYmF6cXV4cXV1eA";
    // A page with a device key of earlier versions starts its chain from the secret the
    // trust store kept for it.
    const QByteArray seed = deviceSecret(device);
    EXPECT_EQ(QString::fromLatin1(seed.toHex()), deviceFingerprint(device));
    EXPECT_EQ(seed.toHex(), "d26efe724d7f8d0b9aaec60573fad5c0703afcacdbcb04eb3f4ad9c262042a98");
    const QByteArray anchor = chainAnchor(seed);
    EXPECT_EQ(anchor.toHex(), "aed032ab2cc368380bf2bbf59b01c01a0125591eb45a2b68d17ee424ad94b095");
    const QByteArray id = deviceId(anchor);
    EXPECT_EQ(id, "17d549f6c4bbe326a8e2cfc7e2ddffe2cac6f0fd6f484f9eb8624aca406651f5");
    const QByteArray first = chainLink(seed, chainLength - 1);
    const QByteArray second = chainLink(seed, chainLength - 2);
    EXPECT_EQ(first.toHex(), "484b976809069df47816a2ab7a0a7114eee63fdfd787af8b8c39a89f42fed1fc");
    EXPECT_EQ(second.toHex(), "93042849fb7ad41ba45be246251054cbc64bc91042f189f95e5744e975cde56e");
    const QByteArray proof = "d5c6d55469d157028311de7cb569cd65c5350813afbed7ee77e7b9bf63fcd02a";
    const QByteArray pair = "a0124acb336481a86586e8a7693d0e752dd8b34ab6e08cf049e7609eac10b417";
    EXPECT_EQ(deviceProof(first, nonce), proof);
    EXPECT_EQ(pairProof(pairing, nonce, id), pair);
    EXPECT_TRUE(deviceProofHolds(first, nonce, proof));
    EXPECT_TRUE(pairProofHolds(pairing, nonce, id, pair));

    // Links: each holds below what is above it, within the steps allowed.
    EXPECT_EQ(chainSteps(first, anchor, chainWindow), 1);
    EXPECT_EQ(chainSteps(second, anchor, chainWindow), 2);
    EXPECT_EQ(chainSteps(second, first, chainWindow), 1);
    EXPECT_EQ(chainSteps(anchor, anchor, chainWindow), 0); // the tip itself
    EXPECT_EQ(chainSteps(first, second, chainWindow), 0);  // above the tip
    EXPECT_EQ(chainSteps(chainLink(seed, chainLength - 17), anchor, chainWindow), 0); // beyond the window
    EXPECT_EQ(chainSteps(chainLink(seed, chainLength - 17), anchor, chainLength), 17);
    EXPECT_EQ(chainSteps(seed, anchor, chainLength), chainLength);
    EXPECT_EQ(chainSteps("short", anchor, chainWindow), 0);

    const QByteArray otherNonce = "Zm9vYmFyYmF6cXV4cXV1eB";
    EXPECT_FALSE(deviceProofHolds(first, otherNonce, proof)); // replayed on another connection
    EXPECT_FALSE(pairProofHolds(pairing, otherNonce, id, pair));
    EXPECT_FALSE(pairProofHolds("4kX0v9Qm2bYtLr8sWzH1cB", nonce, id, pair)); // a renewed key
    EXPECT_FALSE(pairProofHolds(pairing, nonce, deviceId(chainAnchor(deviceSecret("other"))), pair)); // bound to its id
    EXPECT_FALSE(pairProofHolds({}, nonce, id, pair));
    EXPECT_FALSE(deviceProofHolds(first, nonce, proof.toUpper()));
    EXPECT_TRUE(isHexDigest(proof));
    EXPECT_FALSE(isHexDigest(proof.left(63)));
    EXPECT_NE(newProofNonce(), newProofNonce());
}

TEST(Beacon, SendsTheListenersPortAtOnceThenEveryIntervalUntilStopped)
{
    // Port 0 lets the system choose a free port, so the test cannot collide with a real beacon.
    // That port is where the datagrams go; the 7777 given to start() is only what they announce.
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    DiscoveryBroadcaster beacon(QHostAddress::LocalHost, receiver.localPort(), std::chrono::milliseconds(200));
    QElapsedTimer clock;
    // The clock starts before the beacon does, so both time checks below include the whole of
    // start().
    clock.start();
    QCoro::waitFor(beacon.start(7777));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.hasPendingDatagrams(); }, 1000));
    // The interval is 200 ms, so a datagram within 150 ms can only be the one sent at the start
    // and not the first tick of the timer.
    EXPECT_LT(clock.elapsed(), 150);
    // Taking the first datagram off the queue matters: otherwise the wait for the second one would
    // succeed at once.
    const QNetworkDatagram first = receiver.receiveDatagram();
    EXPECT_EQ(first.data(), QByteArray("corvane:7777")); // the twelve bytes phones know
    EXPECT_EQ(DiscoveryBroadcaster::payload(47241), QByteArray("corvane:47241"));
    // Qt's default coarse timers may be off by about five per cent, which at 200 ms could mean
    // firing at 190 and failing the lower bound checked below.
    for (const QTimer *timer : beacon.findChildren<QTimer *>())
        EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.hasPendingDatagrams(); }, 3000));
    EXPECT_GE(clock.elapsed(), 200);
    // The second datagram is removed before stopping, so that it is not mistaken for one sent
    // afterwards.
    receiver.receiveDatagram();
    beacon.stop();
    // Stopping a beacon that has already stopped must do no harm.
    beacon.stop();
    EXPECT_TRUE(datagramsBeforeMarker(receiver, std::chrono::milliseconds(200)).empty());
}

TEST(TerminalQrTest, DrawsASquareWithAQuietZone)
{
    // Splitting without empty parts drops the piece behind a final line break, which would
    // otherwise count as a row.
    const QStringList lines = terminalQr(QStringLiteral("192.168.1.20:7777"), false).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The block characters each take a single QChar, so the string's size is also the number of
    // columns.
    const int width = int(lines.front().size());
    // The side of a QR code is an odd number of modules, and equal margins keep it odd, so the
    // last text line holds only one module row. A width of 29, for example, gives 15 lines.
    EXPECT_EQ((width + 1) / 2, int(lines.size())); // two module rows per text line
    for (const QString &line : lines)
        EXPECT_EQ(line.size(), width);
    // A full block covers two module rows, so a first line made only of full blocks shows that the
    // margin above the code is at least two modules high.
    EXPECT_EQ(lines.front(), QString(width, QChar(0x2588))); // the light quiet zone
}

// --- firewall rule and installer search, with the stand-in netsh -------------------------

namespace {
// The expected calls are compared argument by argument, program name first. The rule's name is one
// argument despite its space, so it needs no quotes of its own.
const QStringList showArgs = {"netsh", "advfirewall", "firewall", "show", "rule", "name=Corvane Server"};
QStringList addArgs(quint16 port)
{
    return {"netsh",        "advfirewall",  "firewall",     "add",          "rule",
            "name=Corvane Server", "dir=in", "action=allow", "protocol=TCP", QStringLiteral("localport=%1").arg(port)};
}
const QByteArray ruleFor7777 = "Rule Name:  Corvane Server\r\nEnabled: Yes\r\nLocalPort: 7777\r\n";
} // namespace

// The rule is for the port the listener got: one of the same name left by a run on
// another port does not count.
TEST(FirewallRule, LooksForTheRuleForThePortThenAddsIt)
{
    struct Case {
        const char *what;
        quint16 port;
        QByteArray showOutput;
        QByteArray addExit;
        FirewallStatus status;
        bool missing;
        std::vector<QStringList> calls;
    } cases[] = {
        {"rule exists", 7777, ruleFor7777, "", FirewallStatus::ok, false, {showArgs}},
        {"added as administrator", 7777, "No rules match the specified criteria.\r\n", "0", FirewallStatus::ok, true,
         {showArgs, addArgs(7777)}},
        {"adding refused", 7777, "No rules match the specified criteria.\r\n", "1", FirewallStatus::needsAdmin, true,
         {showArgs, addArgs(7777)}},
        {"rule for another port", 777, ruleFor7777, "0", FirewallStatus::ok, true, {showArgs, addArgs(777)}},
        {"rules for both ports", 47241, ruleFor7777 + "\r\nRule Name: Corvane Server\r\nLocalPort: 47241\r\n", "",
         FirewallStatus::ok, false, {showArgs}},
    };
    for (const Case &c : cases) {
        FakeSystemDir system;
        system.answer(QStringLiteral("netsh-show.out"), c.showOutput);
        if (!c.addExit.isEmpty())
            system.answer(QStringLiteral("netsh-add.exit"), c.addExit);
        const FirewallAnswer answer = QCoro::waitFor(tryAddFirewallRule(system.path(), c.port));
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_EQ(answer.ruleWasMissing, c.missing) << c.what;
        EXPECT_EQ(system.calls(), c.calls) << c.what;
    }
}

TEST(FirewallRule, NetshThatCannotStartMeansNeedsAdmin)
{
    FakeSystemDir system;
    QFile::remove(system.path() + QStringLiteral("/netsh"));
    QFile::remove(system.path() + QStringLiteral("/netsh.exe")); // the Windows stand-in
    const FirewallAnswer answer = QCoro::waitFor(tryAddFirewallRule(system.path(), 7777));
    EXPECT_EQ(answer.status, FirewallStatus::needsAdmin);
    EXPECT_TRUE(answer.ruleWasMissing);
    // Never looked for by bare name on PATH, even when there is no system folder.
    EXPECT_EQ(QCoro::waitFor(tryAddFirewallRule(QString(), 7777)).status, FirewallStatus::needsAdmin);
}

TEST(InstallerSearch, FindsTheInstallerOnlyBesideTheProgram)
{
    QTemporaryDir program;
    QTemporaryDir elsewhere;
    EXPECT_FALSE(findInstaller(program.path()));
    QFile(elsewhere.filePath(installerFileName)).open(QIODevice::WriteOnly);
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    EXPECT_FALSE(findInstaller(program.path())); // the current folder is not searched
    QDir::setCurrent(cwd);
    QFile(program.filePath(installerFileName)).open(QIODevice::WriteOnly);
    EXPECT_EQ(findInstaller(program.path()), QDir::toNativeSeparators(program.filePath(installerFileName)));
}

TEST(InstallerCommand, QuotesThePathAsAPowerShellLiteral)
{
    // PowerShell ends a single-quoted literal at ' and at each of ‘ ’ ‚ ‛; each is doubled.
    const struct {
        QString folder;
        QString quoted;
    } cases[] = {
        {QStringLiteral("Bob's games"), QStringLiteral("Bob''s games")},
        {QStringLiteral("Jeux d\u2019action"), QStringLiteral("Jeux d\u2019\u2019action")},
        {QStringLiteral("\u2018a\u201a b\u201b"), QStringLiteral("\u2018\u2018a\u201a\u201a b\u201b\u201b")},
        {QStringLiteral("\u201c quoted \u201d"), QStringLiteral("\u201c quoted \u201d")}, // double quotes stay
    };
    // The folder is placed in the middle of a full path, so Bob's games must come out as
    // 'C:\Bob''s games\ViGEmBus_Setup.exe'. Without the doubling the literal would end after Bob
    // and the rest would be read as further PowerShell text.
    for (const auto &c : cases)
        EXPECT_EQ(installerCommand(QStringLiteral("C:\\%1\\ViGEmBus_Setup.exe").arg(c.folder)),
                  QStringLiteral("Start-Process -FilePath 'C:\\%1\\ViGEmBus_Setup.exe' "
                                 "-ArgumentList '/exenoui /qn /norestart' -Verb RunAs -Wait")
                      .arg(c.quoted))
            << c.folder.toStdString();
}

// Bands by round trip: good under 30 ms, fair under 100, poor from 100. Worse at once,
// better only a fifth under the limit.
TEST(PlayerLinkBands, ByRoundTripWithAMarginBackToBetter)
{
    const struct {
        int ms;
        LinkBand before;
        LinkBand band;
    } cases[] = {
        {1, LinkBand::unknown, LinkBand::good},      {29, LinkBand::unknown, LinkBand::good},
        {30, LinkBand::unknown, LinkBand::fair},     {99, LinkBand::unknown, LinkBand::fair},
        {100, LinkBand::unknown, LinkBand::poor},    {30, LinkBand::good, LinkBand::fair},
        {100, LinkBand::fair, LinkBand::poor},       {29, LinkBand::fair, LinkBand::fair},
        {24, LinkBand::fair, LinkBand::fair},        {23, LinkBand::fair, LinkBand::good},
        {85, LinkBand::poor, LinkBand::poor},        {79, LinkBand::poor, LinkBand::fair},
        {20, LinkBand::poor, LinkBand::good},        {29, LinkBand::noAnswer, LinkBand::good},
        {500, LinkBand::noAnswer, LinkBand::poor},
    };
    for (const auto &c : cases)
        EXPECT_EQ(linkBand(c.ms, c.before), c.band) << c.ms << " ms after " << int(c.before);

    EXPECT_EQ(linkMs(120.0), 1); // under a millisecond on loopback: 1, never 0
    EXPECT_EQ(linkMs(12'400.0), 12);
    EXPECT_EQ(linkText({12, LinkBand::good}), QStringLiteral("12 ms"));
    EXPECT_EQ(linkText({12, LinkBand::noAnswer}), QStringLiteral("no answer"));
    EXPECT_EQ(linkText({}), QString());
}
