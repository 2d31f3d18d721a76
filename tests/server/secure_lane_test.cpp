// The secure lane: TLS on the phones' own port, told apart from plain HTTP by the first
// byte, under the same gate rules (with https:// as the page's own origin), and the
// certificate it serves with.
#include "address_ranking.h"
#include "headless_program.h"
#include "own_certificate.h"
#include "raw_client.h"
#include "secure_lane.h"
#include "server_gate.h"
#include "server_fixture.h"
#include "under_wine.h"

#include <QDir>
#include <QFile>
#include <QSslCertificateExtension>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QWebSocket>

#include <sys/stat.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// A client that accepts any certificate, as a browser does once the user clicked
// through its warning.
void acceptAnyCertificate(QSslSocket &socket)
{
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
}

bool connectTls(QSslSocket &socket, quint16 port)
{
    acceptAnyCertificate(socket);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    (void)QTest::qWaitFor(
        [&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
    return socket.isEncrypted();
}

// What the server answered up to the end of its head, over TLS.
QByteArray tlsAnswerHead(quint16 port, const QByteArray &request)
{
    QSslSocket socket;
    if (!connectTls(socket, port))
        return "no TLS: " + socket.errorString().toUtf8();
    socket.write(request);
    QByteArray answer;
    (void)QTest::qWaitFor([&] { return (answer += socket.readAll()).contains("\r\n\r\n"); }, 3000);
    socket.abort();
    return answer;
}

// A phone's browser on the secure lane: wss://, the certificate accepted.
struct SecurePhone {
    QWebSocket socket;
    QStringList received;
    bool open(quint16 port)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.setSslConfiguration(config);
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &m) { received << m; });
        QNetworkRequest request(QUrl(QStringLiteral("wss://127.0.0.1:%1/").arg(port)));
        request.setRawHeader("Origin", QByteArray("https://127.0.0.1:") + QByteArray::number(port));
        socket.open(request);
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
};

std::vector<QHostAddress> hostAddressesOf(const QStringList &addresses)
{
    std::vector<QHostAddress> out;
    for (const QString &a : addresses)
        out.emplace_back(a);
    return out;
}

using SecureLaneTest = MappedServerFixture;

} // namespace

TEST_F(SecureLaneTest, TheGateHoldsItsRulesOverTlsWithHttpsAsThePagesOrigin)
{
    if (underWine())
        GTEST_SKIP() << wineServesNoTls;
    startServer();
    ASSERT_TRUE(server->admission().secureLane());
    const QByteArray port = QByteArray::number(server->setup().port());
    const QByteArray own = "127.0.0.1:" + port;
    for (const GateCase &c : gateCases("https", port)) {
        const QByteArray answer = tlsAnswerHead(server->setup().port(), c.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + c.status + ' ')) << c.what << ": " << answer.left(40).toStdString();
        if (c.status == "200") {
            EXPECT_TRUE(answer.contains("connect-src 'self' wss://" + own + ";")) << c.what;
        }
    }
    // Side by side on the same port: the plain lane keeps its own origin.
    EXPECT_TRUE(answerHead(server->setup().port(), upgradeWith(own, "http://" + own)).startsWith("HTTP/1.1 101 "));
    EXPECT_TRUE(answerHead(server->setup().port(), upgradeWith(own, "https://" + own)).startsWith("HTTP/1.1 403 "));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().list().empty(); }, 3000));
}

TEST_F(SecureLaneTest, APhoneOnTheSecureLanePlaysBesideAPlainOne)
{
    if (underWine())
        GTEST_SKIP() << wineServesNoTls;
    startServer();
    SecurePhone secure;
    ASSERT_TRUE(secure.open(server->setup().port())) << secure.socket.errorString().toStdString();
    auto plain = connectPhone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !secure.received.isEmpty(); }, 5000)); // its number
    secure.socket.sendTextMessage(QStringLiteral(R"({"a":true,"rx":0.5})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState().a; }, 5000));
    EXPECT_DOUBLE_EQ(server->onscreenPad().lastState().rx, 0.5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !trace.calls("vigem_target_x360_update").empty(); }, 5000));
}

// A TLS start that goes no further is one more unsettled connection: it is dropped at the
// head's time limit, and a crowd of them makes room for a phone like any other.
TEST_F(SecureLaneTest, StalledAndBrokenHandshakesAreDroppedAndMakeRoom)
{
    if (underWine())
        GTEST_SKIP() << wineServesNoTls;
    WsServer::Options o = options();
    o.requestHeadTimeout = std::chrono::milliseconds(1500);
    o.maxUnsettled = 4;
    o.maxUnsettledPerAddress = 4;
    startServer(o);
    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    for (int i = 0; i < 6; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        ASSERT_TRUE(sendRaw(*socket, server->setup().port(), QByteArray("\x16\x03\x01", 3)));
        stalled.push_back(std::move(socket));
    }
    // Not a handshake after all: the TLS engine refuses it and the connection goes.
    const QByteArray junk = rawExchange(server->setup().port(), QByteArray("\x16junk junk junk\r\n\r\n"));
    EXPECT_FALSE(junk.startsWith("HTTP/")) << junk.toStdString();
    SecurePhone phone;
    ASSERT_TRUE(phone.open(server->setup().port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 5000));
    // The two oldest made room at once; the rest go at the time limit.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(stalled.begin(), stalled.end(), [](const auto &s) {
                return s->state() == QAbstractSocket::UnconnectedState;
            });
        },
        5000));
    EXPECT_EQ(phone.socket.state(), QAbstractSocket::ConnectedState);
}

// A lane that cannot serve is not offered: the server serves itself one handshake before
// it says it has a secure lane. Under Wine its schannel has no server side at all; here a
// kept key that is not the certificate's stands in for such a system.
TEST_F(SecureLaneTest, ALaneThatCannotServeIsOffAndSaysWhy)
{
    QTemporaryDir folder;
    WsServer::Options o = options();
    o.certificateDir = folder.path();
    if (!underWine()) {
        std::vector<QHostAddress> addresses; // the PC's, so that the pair is kept
        for (const QString &ip : listLocalIps())
            addresses.emplace_back(ip);
        const auto mine = own_certificate::ensure(folder.path(), addresses, QDateTime::currentDateTimeUtc(), nullptr);
        const auto other = own_certificate::ensure(QString(), {}, QDateTime::currentDateTimeUtc(), nullptr);
        ASSERT_TRUE(mine && other);
        QFile file(QDir(folder.path()).filePath(own_certificate::fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(other->key.toPem() + mine->certificate.toPem());
    }
    startServer(o);
    EXPECT_FALSE(server->admission().secureLane());
    EXPECT_TRUE(server->admission().certificateFingerprint().isEmpty());
    EXPECT_TRUE(server->admission().secureLaneError().startsWith(QStringLiteral("TLS could not be served with this PC’s certificate: ")))
        << server->admission().secureLaneError().toStdString();
    // Plain http as ever; a TLS start is bytes that are not HTTP.
    const QByteArray own = "127.0.0.1:" + QByteArray::number(server->setup().port());
    EXPECT_TRUE(answerHead(server->setup().port(), "GET / HTTP/1.1\r\nHost: " + own + "\r\n\r\n").startsWith("HTTP/1.1 200 "));
    EXPECT_TRUE(rawExchange(server->setup().port(), "\x16\x03\x01 hello there\r\n\r\n").startsWith("HTTP/1.1 400 "));
}

// A TLS handshake costs this PC a signature: it spends an eighth of one of the address's
// attempts before any work on it (a page over https opens a connection for each file), and
// an upgrade over TLS spends one more, as a plain one does. The bucket is the address's on
// both lanes.
TEST_F(SecureLaneTest, EachHandshakeSpendsAShareOfTheAddresssAttempts)
{
    if (underWine())
        GTEST_SKIP() << wineServesNoTls;
    WsServer::Options o = options();
    o.attemptBurst = 3;
    o.attemptRefill = std::chrono::minutes(10); // none come back during the test
    startServer(o);
    const QByteArray own = "127.0.0.1:" + QByteArray::number(server->setup().port());
    const QByteArray page = "GET / HTTP/1.1\r\nHost: " + own + "\r\n\r\n";
    SecurePhone phone; // 1/8 + 1
    ASSERT_TRUE(phone.open(server->setup().port())) << phone.socket.errorString().toStdString();
    EXPECT_TRUE(answerHead(server->setup().port(), upgradeWith(own)).startsWith("HTTP/1.1 101 ")); // 1: 7/8 left
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(tlsAnswerHead(server->setup().port(), page).startsWith("HTTP/1.1 200 ")) << i;
    // None left: the next handshake is not even begun.
    QSslSocket refused;
    EXPECT_FALSE(connectTls(refused, server->setup().port()));
    EXPECT_EQ(refused.state(), QAbstractSocket::UnconnectedState);
    // Plain pages spend nothing, as before; a plain upgrade finds the bucket empty.
    EXPECT_TRUE(answerHead(server->setup().port(), page).startsWith("HTTP/1.1 200 "));
    EXPECT_TRUE(answerHead(server->setup().port(), upgradeWith(own)).startsWith("HTTP/1.1 429 "));
    EXPECT_EQ(phone.socket.state(), QAbstractSocket::ConnectedState);
}

// The program as a user runs it: it prints the secure address and the whole fingerprint,
// serves that very certificate, keeps it beside the settings for the next start, and
// with --no-secure-lane serves plain http only.
TEST(SecureLaneProgram, PrintsTheFingerprintItServesAndKeepsItBesideTheSettings)
{
    if (underWine())
        GTEST_SKIP() << wineServesNoTls;
    QString printed;
    QTemporaryDir config;
    const auto startIn = [&](HeadlessProgram &headless, const QStringList &extra) {
        QProcessEnvironment env = headless.environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("CORVANE_SETTINGS_DIR"), config.path());
        return headless.start(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extra, env)
               && headless.waitReady();
    };
    const QRegularExpression fingerprintLine(QStringLiteral("certificate \\(SHA-256\\): ([0-9A-F:]{95})\n"));
    for (int start = 0; start < 2; ++start) {
        HeadlessProgram headless;
        ASSERT_TRUE(startIn(headless, {})) << headless.out.toStdString();
        const QString out = QString::fromUtf8(headless.out);
        EXPECT_TRUE(out.contains(QStringLiteral("Motion aim (Android): https://"))) << out.toStdString();
        const QRegularExpressionMatch found = fingerprintLine.match(out);
        ASSERT_TRUE(found.hasMatch()) << out.toStdString();
        if (start == 0)
            printed = found.captured(1);
        else
            EXPECT_EQ(found.captured(1), printed); // kept, not made anew
        QSslSocket socket;
        ASSERT_TRUE(connectTls(socket, headless.port));
        EXPECT_EQ(own_certificate::fingerprint(socket.peerCertificate()), printed);
        struct stat info {};
        const QByteArray path = (config.path() + QStringLiteral("/Corvane/") + own_certificate::fileName).toLocal8Bit();
        ASSERT_EQ(::stat(path.constData(), &info), 0);
#ifndef _WIN32 // Windows has no mode bits: the folder is the user's own
        EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
    }
    HeadlessProgram plain;
    ASSERT_TRUE(startIn(plain, {QStringLiteral("--no-secure-lane")}));
    EXPECT_FALSE(plain.out.contains("Motion aim")) << plain.out.toStdString();
    {
        // A certificate that cannot be kept: said once, and plain http still serves.
        QTemporaryDir broken;
        ASSERT_TRUE(QDir(broken.path()).mkpath(QStringLiteral("Corvane/") + own_certificate::fileName));
        HeadlessProgram headless;
        QProcessEnvironment env = headless.environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), broken.path());
        env.insert(QStringLiteral("CORVANE_SETTINGS_DIR"), broken.path());
        ASSERT_TRUE(headless.start({QStringLiteral("--port"), QStringLiteral("0")}, env) && headless.waitReady());
        EXPECT_TRUE(headless.out.contains("Motion aim (Android): not available, plain http only (could not write "))
            << headless.out.toStdString();
        EXPECT_TRUE(answerHead(headless.port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").startsWith("HTTP/1.1 200 "));
    }
    // A TLS start is just bytes that are not HTTP there, as before the secure lane.
    EXPECT_TRUE(rawExchange(plain.port, "\x16\x03\x01 hello there\r\n\r\n").startsWith("HTTP/1.1 400 "));
    EXPECT_TRUE(answerHead(plain.port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").startsWith("HTTP/1.1 200 "));
}

// ---- This PC's certificate

namespace {

const std::vector<QHostAddress> homeAddresses{QHostAddress(QStringLiteral("192.168.1.20")),
                                              QHostAddress(QStringLiteral("10.0.0.5"))};
const QDateTime firstStart = QDateTime(QDate(2027, 1, 4), QTime(12, 0), Qt::UTC);

#ifndef _WIN32
QSslCertificateExtension extensionNamed(const QSslCertificate &certificate, const QString &name)
{
    for (const QSslCertificateExtension &e : certificate.extensions())
        if (e.name() == name)
            return e;
    return {};
}
#endif

// An extension read from the certificate's own DER (schannel's backend of Qt reads no
// extension values): the tag and length at `at`, the body's start and its size.
struct Der {
    int tag = -1;
    qsizetype body = 0;
    qsizetype size = 0;
    qsizetype end() const { return body + size; }
};

Der derAt(const QByteArray &der, qsizetype at)
{
    if (at + 2 > der.size())
        return {};
    Der d{quint8(der[at]), at + 2, quint8(der[at + 1])};
    if (d.size & 0x80) {
        const int count = int(d.size & 0x7f);
        d.size = 0;
        for (int i = 0; i < count && d.body < der.size(); ++i)
            d.size = (d.size << 8) | quint8(der[d.body++]);
    }
    return d.end() <= der.size() ? d : Der{};
}

struct Extension {
    bool found = false;
    bool critical = false;
    QByteArray value; // the OCTET STRING's content
};

// The extension with the object identifier `oid` (its DER bytes after the 06 tag and
// length): Certificate > TBSCertificate > [3] > Extensions > Extension.
Extension extensionIn(const QByteArray &der, const QByteArray &oid)
{
    const Der certificate = derAt(der, 0);
    const Der tbs = derAt(der, certificate.body);
    for (qsizetype at = tbs.body; at < tbs.end();) {
        const Der field = derAt(der, at);
        if (field.tag < 0)
            break;
        if (field.tag == 0xa3) {
            const Der list = derAt(der, field.body);
            for (qsizetype e = list.body; e < list.end();) {
                const Der one = derAt(der, e);
                if (one.tag < 0)
                    break;
                Der part = derAt(der, one.body);
                if (part.tag == 0x06 && der.mid(part.body, part.size) == oid) {
                    Extension found;
                    found.found = true;
                    part = derAt(der, part.end());
                    if (part.tag == 0x01) {
                        found.critical = part.size == 1 && der[part.body] != 0;
                        part = derAt(der, part.end());
                    }
                    if (part.tag == 0x04)
                        found.value = der.mid(part.body, part.size);
                    return found;
                }
                e = one.end();
            }
        }
        at = field.end();
    }
    return {};
}

} // namespace

TEST(OwnCertificate, NamesThePcsAddressesForAServerOnlyAndForAYear)
{
    QTemporaryDir folder;
    bool renewed = false;
    QString error;
    const auto made = own_certificate::ensure(folder.path(), homeAddresses, firstStart, &error, &renewed);
    ASSERT_TRUE(made) << error.toStdString();
    EXPECT_TRUE(renewed);
    const QSslCertificate &c = made->certificate;
    QStringList ips = c.subjectAlternativeNames().values(QSsl::IpAddressEntry);
    ips.sort();
    EXPECT_EQ(ips, QStringList({QStringLiteral("10.0.0.5"), QStringLiteral("127.0.0.1"), QStringLiteral("192.168.1.20")}));
    EXPECT_EQ(c.subjectAlternativeNames().values(QSsl::DnsEntry), QStringList{QStringLiteral("localhost")});
    EXPECT_LE(c.effectiveDate(), firstStart);
    EXPECT_GE(c.effectiveDate(), firstStart.addSecs(-3600));
    EXPECT_EQ(c.expiryDate(), firstStart.addDays(365));
    // Its own issuer (not a CA: OpenSSL's isSelfSigned also wants keyCertSign).
    EXPECT_EQ(c.issuerDisplayName(), c.subjectDisplayName());
    EXPECT_TRUE(c.subjectDisplayName().startsWith(QStringLiteral("Corvane Server on ")));
    // The key kind each system makes: EC P-256 on Linux, RSA 2048 with CryptoAPI (which
    // schannel takes surely) on Windows; RSA's key is also for key encipherment there.
#ifdef _WIN32
    EXPECT_EQ(made->key.algorithm(), QSsl::Rsa);
    EXPECT_EQ(made->key.length(), 2048);
    const char keyUsageBits = char(0x80 | 0x20); // digitalSignature, keyEncipherment
#else
    EXPECT_EQ(made->key.algorithm(), QSsl::Ec);
    EXPECT_EQ(made->key.length(), 256);
    const char keyUsageBits = char(0x80); // digitalSignature
#endif

    const QByteArray der = c.toDer();
    const Extension keyUsage = extensionIn(der, QByteArray("\x55\x1d\x0f", 3));
    ASSERT_TRUE(keyUsage.found);
    EXPECT_TRUE(keyUsage.critical);
    // BIT STRING: its unused-bits count, then the bits, the first one digitalSignature.
    ASSERT_EQ(keyUsage.value.size(), 4) << keyUsage.value.toHex().toStdString();
    EXPECT_EQ(keyUsage.value[0], '\x03');
    EXPECT_EQ(keyUsage.value[3], keyUsageBits) << keyUsage.value.toHex().toStdString();
    // extendedKeyUsage: serverAuth (1.3.6.1.5.5.7.3.1) and nothing else.
    EXPECT_EQ(extensionIn(der, QByteArray("\x55\x1d\x25", 3)).value,
              QByteArray("\x30\x0a\x06\x08\x2b\x06\x01\x05\x05\x07\x03\x01", 12));
    // basicConstraints: no CA (an empty SEQUENCE, or one with cA FALSE).
    const Extension constraints = extensionIn(der, QByteArray("\x55\x1d\x13", 3));
    ASSERT_TRUE(constraints.found);
    EXPECT_TRUE(constraints.value == QByteArray("\x30\x00", 2) || constraints.value == QByteArray("\x30\x03\x01\x01\x00", 5))
        << constraints.value.toHex().toStdString();
#ifndef _WIN32
    // Qt's OpenSSL backend reads the same.
    EXPECT_EQ(extensionNamed(c, QStringLiteral("keyUsage")).value().toStringList(),
              QStringList{QStringLiteral("Digital Signature")});
    EXPECT_EQ(extensionNamed(c, QStringLiteral("extendedKeyUsage")).value().toStringList(),
              QStringList{QStringLiteral("TLS Web Server Authentication")});
#endif

    EXPECT_EQ(own_certificate::fingerprint(c).size(), 32 * 3 - 1);
    EXPECT_EQ(own_certificate::fingerprint(c),
              QString::fromLatin1(c.digest(QCryptographicHash::Sha256).toHex(':').toUpper()));

    // Readable by the user only: the key is in it.
    struct stat info {};
    const QByteArray path = QDir(folder.path()).filePath(own_certificate::fileName).toLocal8Bit();
    ASSERT_EQ(::stat(path.constData(), &info), 0);
#ifndef _WIN32 // Windows has no mode bits: the folder is the user's own
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
}

TEST(OwnCertificate, IsKeptUntilTheAddressesMoveOrItsEndIsNear)
{
    QTemporaryDir folder;
    const auto first = own_certificate::ensure(folder.path(), homeAddresses, firstStart, nullptr);
    ASSERT_TRUE(first);
    const QString path = QDir(folder.path()).filePath(own_certificate::fileName);
    const struct {
        const char *what;
        std::vector<QHostAddress> addresses;
        QDateTime now;
        bool renewed;
    } cases[] = {
        {"next day, same addresses", homeAddresses, firstStart.addDays(1), false},
        {"one address gone", {homeAddresses[0]}, firstStart.addDays(1), false},
        {"a new address", {QHostAddress(QStringLiteral("192.168.7.3"))}, firstStart.addDays(1), true},
        {"31 days before its end", homeAddresses, firstStart.addDays(334), false},
        {"29 days before its end", homeAddresses, firstStart.addDays(336), true},
        {"a clock set before it began", homeAddresses, firstStart.addDays(-2), true},
    };
    for (const auto &c : cases) {
        // Each case starts from the first certificate.
        QFile::remove(path);
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(first->key.toPem() + first->certificate.toPem());
        }
        bool renewed = false;
        const auto now = own_certificate::ensure(folder.path(), c.addresses, c.now, nullptr, &renewed);
        ASSERT_TRUE(now) << c.what;
        EXPECT_EQ(renewed, c.renewed) << c.what;
        EXPECT_EQ(now->certificate == first->certificate, !c.renewed) << c.what;
        if (c.renewed) {
            EXPECT_TRUE(own_certificate::stillGood(now->certificate, c.addresses, c.now)) << c.what;
            // The new one is what the next start finds.
            bool again = true;
            const auto next = own_certificate::ensure(folder.path(), c.addresses, c.now, nullptr, &again);
            EXPECT_FALSE(again) << c.what;
            EXPECT_EQ(next->certificate, now->certificate) << c.what;
        }
    }
    // A damaged file is replaced, not fatal.
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("-----BEGIN CERTIFICATE-----\nbroken\n");
    }
    bool renewed = false;
    EXPECT_TRUE(own_certificate::ensure(folder.path(), homeAddresses, firstStart, nullptr, &renewed));
    EXPECT_TRUE(renewed);
}

// While the server runs, the PC may move to another network: the next look at its
// addresses brings a certificate that names the new one (kept for the next start), and so
// does its end coming near; an address that went away or a look that finds nothing new
// changes nothing.
TEST(SecureLaneRenewal, ANewAddressOrANearEndWhileServingBringsANewCertificate)
{
    QTemporaryDir folder;
    SecureLane lane(folder.path(), {});
    const QStringList home{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")};
    ASSERT_TRUE(lane.prepare(home)) << lane.error().toStdString();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString before = lane.fingerprint();
    const struct {
        const char *what;
        QStringList addresses;
        QDateTime at;
        bool renewed;
    } looks[] = {
        {"the same addresses", home, now, false},
        {"one address gone", {home[0]}, now, false},
        {"none at all", {}, now.addDays(1), false},
        {"moved to another network", {QStringLiteral("172.20.1.7")}, now, true},
        {"29 days before its end", {QStringLiteral("172.20.1.7")}, now.addDays(336), true},
    };
    for (const auto &look : looks) {
        EXPECT_EQ(lane.refresh(look.addresses, look.at), look.renewed) << look.what;
        EXPECT_EQ(lane.fingerprint() != before, look.renewed) << look.what;
        const QSslCertificate serving = lane.configuration().localCertificate();
        EXPECT_EQ(own_certificate::fingerprint(serving), lane.fingerprint()) << look.what;
        EXPECT_TRUE(own_certificate::stillGood(serving, hostAddressesOf(look.addresses), look.at)) << look.what;
        // What the next start finds is the one in use.
        EXPECT_EQ(own_certificate::ensure(folder.path(), hostAddressesOf(look.addresses), look.at, nullptr)->certificate,
                  serving)
            << look.what;
        before = lane.fingerprint();
    }

    // Watching: each change is told once, and none after the watch ends.
    QStringList addresses = home;
    int renewals = 0;
    QObject::connect(&lane, &SecureLane::renewed, [&] { ++renewals; });
    lane.watch(std::chrono::milliseconds(10), [&] { return addresses; });
    QTest::qWait(50);
    EXPECT_EQ(renewals, 1); // the last one begins in 335 days: not good today, so made anew once
    addresses = {QStringLiteral("192.168.50.2")};
    EXPECT_TRUE(QTest::qWaitFor([&] { return renewals == 2; }, 2000));
    QTest::qWait(50);
    EXPECT_EQ(renewals, 2);
    lane.stopWatching();
    addresses = {QStringLiteral("192.168.60.3")};
    QTest::qWait(50);
    EXPECT_EQ(renewals, 2);
}

// The gate serves the certificate it was given last to each new connection; a connection
// already under way keeps its own.
TEST(SecureLaneRenewal, TheGateServesTheNewCertificateToTheNextConnection)
{
    if (underWine())
        GTEST_SKIP() << wineServesNoTls;
    QTemporaryDir folder;
    SecureLane lane(folder.path(), {});
    ASSERT_TRUE(lane.prepare({QStringLiteral("192.168.1.20")})) << lane.error().toStdString();
    using namespace std::chrono_literals;
    ServerGate gate({3000ms, 500ms, 100ms, 0, 0}, [](const ServerGate::Upgrade &) { return 0; },
                    [](const QByteArray &, const QByteArray &, bool) {
                        return std::optional<QByteArray>("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                    });
    gate.setSecureLane(lane.configuration());
    QString error;
    ASSERT_TRUE(gate.listen(0, &error)) << error.toStdString();
    gate.startAccepting();
    const auto served = [&] {
        QSslSocket socket;
        return connectTls(socket, gate.port()) ? own_certificate::fingerprint(socket.peerCertificate()) : QString();
    };
    const QString first = lane.fingerprint();
    EXPECT_EQ(served(), first);
    QSslSocket open;
    ASSERT_TRUE(connectTls(open, gate.port()));
    ASSERT_TRUE(lane.refresh({QStringLiteral("10.9.8.7")}, QDateTime::currentDateTimeUtc()));
    gate.setSecureLane(lane.configuration());
    EXPECT_EQ(served(), lane.fingerprint());
    EXPECT_NE(lane.fingerprint(), first);
    open.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return open.readAll().startsWith("HTTP/1.1 200 "); }, 3000));
    EXPECT_EQ(own_certificate::fingerprint(open.peerCertificate()), first);
}
