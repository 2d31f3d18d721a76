// Who may play: what the gate lets through (Origin and Host), phones that wait for the
// owner, and what lets them in (the owner's answer, a remembered phone, the pairing key).
#include "raw_client.h"
#include "server_fixture.h"
#include "sim_trace.h"

#include "key_catalogue.h"

#include <QTcpSocket>

#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace {

const QByteArray deviceA = "AAAAAAAAAAAAAAAAAAAAAA";
const QByteArray deviceB = "BBBBBBBBBBBBBBBBBBBBBB";
const QByteArray deviceC = "CCCCCCCCCCCCCCCCCCCCCC";

QByteArray hello(const QByteArray &device, const QByteArray &pair = {})
{
    QByteArray text = R"({"type":"hello","device":")" + device + '"';
    if (!pair.isEmpty())
        text += R"(,"pair":")" + pair + '"';
    return clientFrame(opcode::text, text + '}');
}

QByteArray state(const char *json) { return clientFrame(opcode::text, json); }

struct ApprovalTest : MappedServerFixture {
    WsServer::Options asking()
    {
        WsServer::Options o = options();
        o.approval = Approval::ask;
        o.settingsStore = settings.factory();
        return o;
    }
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(server->port()); }
    QByteArray page() const { return upgradeWith(host(), "http://" + host()); }
    // Waits until exactly n phones wait, and gives the newest.
    WaitingPhone waitingPhone(std::size_t n = 1)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->waitingPhones().size() == n; }, 3000));
        const auto waiting = server->waitingPhones();
        return waiting.empty() ? WaitingPhone{} : waiting.back();
    }
    static bool toldToWait(RawClient &phone)
    {
        return QTest::qWaitFor([&] { return phone.texts().contains(R"({"type":"waiting"})"); }, 3000);
    }
    static bool numbered(RawClient &phone, int number)
    {
        const QByteArray message = R"({"type":"player","number":)" + QByteArray::number(number) + '}';
        return QTest::qWaitFor([&] { return phone.texts().contains(message); }, 3000);
    }
    static bool closedWith(RawClient &phone, int code)
    {
        return QTest::qWaitFor([&] { return phone.closeCode() == code; }, 3000);
    }
};

} // namespace

TEST_F(ApprovalTest, TheGateLetsInAppsAndItsOwnPageOnlyAndNamesTheStatus)
{
    startServer();
    const QByteArray port = QByteArray::number(server->port());
    const QByteArray own = "127.0.0.1:" + port;
    const QByteArray key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    const QByteArray lines = "Upgrade: websocket\r\nConnection: Upgrade\r\n" + key;
    const struct {
        const char *what;
        QByteArray request;
        QByteArray status;
    } cases[] = {
        {"app: no Origin", upgradeWith(own), "101"},
        {"own page", upgradeWith(own, "http://" + own), "101"},
        {"localhost page", upgradeWith("localhost:" + port, "http://localhost:" + port), "101"},
        {"Host without port", upgradeWith("127.0.0.1", "http://127.0.0.1"), "101"},
        {"another site", upgradeWith(own, "http://evil.example"), "403"},
        {"Origin null", upgradeWith(own, "null"), "403"},
        {"https page", upgradeWith(own, "https://" + own), "403"},
        {"other port", upgradeWith(own, "http://127.0.0.1:1"), "403"},
        {"two Origins", upgradeWith(own, "http://" + own).replace("Origin:", "Origin: x\r\nOrigin:"), "403"},
        {"rebound name", upgradeWith("evil.example:" + port, "http://evil.example:" + port), "400"},
        {"app with a name", upgradeWith("corvane-pc.local:" + port), "400"},
        {"not this PC's address", upgradeWith("203.0.113.9:" + port), "400"},
        {"short IPv4 form", upgradeWith("127.1:" + port), "400"},
        {"port not a number", upgradeWith("127.0.0.1:x"), "400"},
        {"two Hosts", upgradeWith(own).replace("Host:", "Host: 127.0.0.1\r\nHost:"), "400"},
        {"no Host", "GET / HTTP/1.1\r\n" + lines + "Sec-WebSocket-Version: 13\r\n\r\n", "400"},
        {"other path", "GET /ws HTTP/1.1\r\nHost: " + own + "\r\n" + lines + "Sec-WebSocket-Version: 13\r\n\r\n", "404"},
        {"version 8", "GET / HTTP/1.1\r\nHost: " + own + "\r\n" + lines + "Sec-WebSocket-Version: 8\r\n\r\n", "426"},
        {"page, rebound name", "GET / HTTP/1.1\r\nHost: evil.example:" + port + "\r\n\r\n", "400"},
        {"status, rebound name", "GET /status HTTP/1.1\r\nHost: evil.example\r\n\r\n", "400"},
        {"page, no Host", "GET / HTTP/1.1\r\n\r\n", "400"},
        {"page", "GET / HTTP/1.1\r\nHost: " + own + "\r\n\r\n", "200"},
    };
    std::vector<std::remove_cvref_t<decltype(cases[0])>> all(std::begin(cases), std::end(cases));
    // A phone on the network names the PC's own network address.
    if (server->ip() != QLatin1String("(unknown)")) {
        const QByteArray lan = server->ip().toLatin1() + ':' + port;
        all.push_back({"page on the PC's network address", upgradeWith(lan, "http://" + lan), "101"});
    }
    for (const auto &c : all) {
        const QByteArray answer = answerHead(server->port(), c.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + c.status + ' ')) << c.what << ": " << answer.left(40).toStdString();
        if (c.status == "426") {
            EXPECT_TRUE(answer.contains("\r\nSec-WebSocket-Version: 13\r\n")) << c.what;
        }
        if (c.status == "200") {
            EXPECT_TRUE(answer.contains("connect-src 'self' ws://" + own + ";")) << c.what;
        }
    }
    // Only the four upgrades that were let in became players, one after the other.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().empty(); }, 3000));
}

TEST_F(ApprovalTest, AWaitingPhoneReachesNoOutputUntilTheOwnerAllowsIt)
{
    startServer(asking());
    RawClient phone;
    ASSERT_TRUE(phone.handshake(server->port()));
    const WaitingPhone waiting = waitingPhone();
    EXPECT_EQ(waiting.kind, PhoneKind::app);
    EXPECT_EQ(waiting.address, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(toldToWait(phone));

    phone.send(state(R"({"a":true,"lx":1.0})"));
    phone.send(state(R"({"type":"mouse","dx":40,"dy":0,"ld":true,"sc":1})"));
    ASSERT_TRUE(phone.roundTrip()); // all of it read by the server
    EXPECT_TRUE(server->players().empty());
    EXPECT_EQ(server->lastState(), CorvaneState{});
    EXPECT_TRUE(trace.calls("vigem_target_add").empty());
    EXPECT_TRUE(trace.calls("vigem_target_x360_update").empty());
    EXPECT_TRUE(trace.calls("SendInput").empty());
    EXPECT_FALSE(phone.texts().join().contains("player"));

    ASSERT_TRUE(server->allowPhone(waiting.id));
    EXPECT_TRUE(numbered(phone, 1));
    EXPECT_TRUE(server->waitingPhones().empty());
    ASSERT_EQ(server->rememberedPhones().size(), 1u);
    EXPECT_EQ(server->rememberedPhones()[0].kind, PhoneKind::app);
    EXPECT_EQ(server->rememberedPhones()[0].id, QStringLiteral("127.0.0.1"));
    phone.send(state(R"({"a":true})")); // what it sends now counts
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->lastState().a; }, 3000));
}

TEST_F(ApprovalTest, DeniedRememberedForgottenAndSentAwayApps)
{
    auto o = asking();
    o.denyHold = std::chrono::milliseconds(300);
    startServer(o);

    // Denied: a policy close; back within the hold it is turned away without asking.
    RawClient denied;
    ASSERT_TRUE(denied.handshake(server->port()));
    ASSERT_TRUE(server->denyPhone(waitingPhone().id));
    EXPECT_TRUE(closedWith(denied, 1008));
    EXPECT_TRUE(server->waitingPhones().empty());
    RawClient again;
    ASSERT_TRUE(again.handshake(server->port()));
    EXPECT_TRUE(closedWith(again, 1008));
    EXPECT_TRUE(server->waitingPhones().empty());
    QTest::qWait(350); // the hold is over: it may ask again

    // Allowed once, it joins at once the next time.
    auto allowed = std::make_unique<RawClient>();
    ASSERT_TRUE(allowed->handshake(server->port()));
    ASSERT_TRUE(server->allowPhone(waitingPhone().id));
    ASSERT_TRUE(numbered(*allowed, 1));
    allowed.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().empty(); }, 3000));
    RawClient back;
    ASSERT_TRUE(back.handshake(server->port()));
    EXPECT_TRUE(numbered(back, 1));
    EXPECT_TRUE(server->waitingPhones().empty());

    // Sent away from the window: forgotten, it waits again.
    QCoro::waitFor(server->disconnectPlayer(server->players().at(0)));
    EXPECT_TRUE(server->rememberedPhones().empty());
    RawClient returning;
    ASSERT_TRUE(returning.handshake(server->port()));
    EXPECT_TRUE(toldToWait(returning));

    // Forgotten from the list: the same.
    ASSERT_TRUE(server->allowPhone(waitingPhone().id));
    ASSERT_TRUE(numbered(returning, 1));
    ASSERT_EQ(server->rememberedPhones().size(), 1u);
    server->forgetPhone(server->rememberedPhones()[0]);
    EXPECT_TRUE(server->rememberedPhones().empty());
    RawClient second;
    ASSERT_TRUE(second.handshake(server->port()));
    EXPECT_TRUE(toldToWait(second));
    EXPECT_EQ(server->players().size(), 1u); // the one playing plays on
}

TEST_F(ApprovalTest, PagesPairByTheKeyOrTheirDeviceKeyAndARenewedKeyStopsOldCodes)
{
    auto o = asking();
    o.helloWait = std::chrono::milliseconds(200);
    o.maxWaitingPerAddress = o.maxWaiting; // every page here comes from 127.0.0.1
    startServer(o);
    const QByteArray key = server->pairingKey();
    ASSERT_EQ(key.size(), 22);

    // Scanned the code: joins at once, remembered by its device key.
    auto scanned = std::make_unique<RawClient>();
    ASSERT_TRUE(scanned->handshake(server->port(), page()));
    scanned->send(hello(deviceA, key) + state(R"({"a":true})"));
    ASSERT_TRUE(numbered(*scanned, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->lastState().a; }, 3000)); // sent with the hello
    ASSERT_EQ(server->rememberedPhones().size(), 1u);
    EXPECT_EQ(server->rememberedPhones()[0].kind, PhoneKind::browser);
    EXPECT_FALSE(server->rememberedPhones()[0].id.contains(QString::fromLatin1(deviceA))); // kept as a fingerprint
    scanned.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().empty(); }, 3000));

    // The same phone later, without the key: its device key is enough.
    RawClient back;
    ASSERT_TRUE(back.handshake(server->port(), page()));
    back.send(hello(deviceA));
    EXPECT_TRUE(numbered(back, 1));

    // A new key: the old code no longer pairs; the new one does.
    server->renewPairingKey();
    EXPECT_NE(server->pairingKey(), key);
    RawClient oldCode;
    ASSERT_TRUE(oldCode.handshake(server->port(), page()));
    oldCode.send(hello(deviceB, key));
    EXPECT_TRUE(toldToWait(oldCode));
    EXPECT_EQ(waitingPhone().kind, PhoneKind::browser);
    RawClient newCode;
    ASSERT_TRUE(newCode.handshake(server->port(), page()));
    newCode.send(hello(deviceC, server->pairingKey()));
    EXPECT_TRUE(numbered(newCode, 2));

    // A page that says nothing waits, once its time to say who it is has passed.
    RawClient silent;
    ASSERT_TRUE(silent.handshake(server->port(), page()));
    EXPECT_TRUE(toldToWait(silent));
    EXPECT_EQ(server->waitingPhones().size(), 2u);

    // Sent away from the window, even the pairing key does not bring it back.
    const auto players = server->players();
    QCoro::waitFor(server->disconnectPlayer(players.back()));
    RawClient kicked;
    ASSERT_TRUE(kicked.handshake(server->port(), page()));
    kicked.send(hello(deviceC, server->pairingKey()));
    EXPECT_TRUE(toldToWait(kicked));
}

TEST_F(ApprovalTest, WaitingPlacesAreFewAndAnUnansweredPhoneIsLetGo)
{
    auto o = asking();
    o.maxWaiting = 3;
    o.maxWaitingPerAddress = 2;
    // Long enough that none is let go before the refusals below, even on a busy machine.
    o.answerWait = std::chrono::milliseconds(2000);
    startServer(o);
    const QHostAddress one(QStringLiteral("127.0.0.1"));
    const QHostAddress two(QStringLiteral("127.0.0.2"));
    const QHostAddress three(QStringLiteral("127.0.0.3"));
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (const QHostAddress &from : {one, one, two}) {
        waiting.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(waiting.back()->handshake(server->port(), upgradeRequest, from));
        waitingPhone(waiting.size());
    }
    const struct {
        const char *what;
        QHostAddress from;
    } refused[] = {{"a third from one address", one}, {"a fourth in all", three}};
    for (const auto &c : refused) {
        RawClient extra;
        EXPECT_FALSE(extra.handshake(server->port(), upgradeRequest, c.from)) << c.what;
        EXPECT_TRUE(extra.received.startsWith("HTTP/1.1 503 ")) << c.what;
    }
    // Nobody answers: each is let go, and may ask again.
    for (auto &phone : waiting)
        EXPECT_TRUE(QTest::qWaitFor([&] { return phone->closeCode() == 1000; }, 5000));
    EXPECT_TRUE(server->waitingPhones().empty());
    RawClient later;
    EXPECT_TRUE(later.handshake(server->port(), upgradeRequest, three));
}

TEST_F(ApprovalTest, WrongPairingKeysLockTheirAddressOutForAWhile)
{
    auto o = asking();
    o.attemptBurst = 6;
    o.attemptRefill = std::chrono::minutes(1);
    startServer(o);
    const QHostAddress guesser(QStringLiteral("127.0.0.2"));
    RawClient first;
    ASSERT_TRUE(first.handshake(server->port(), page(), guesser));
    first.send(hello(deviceA, "wrongwrongwrongwrongww"));
    ASSERT_TRUE(toldToWait(first)); // a wrong key is no key: it waits

    RawClient next;
    EXPECT_FALSE(next.handshake(server->port(), page(), guesser));
    EXPECT_TRUE(next.received.startsWith("HTTP/1.1 429 ")) << next.received.left(30).toStdString();
    // Another address is not held back, and the real key still works there.
    RawClient owner;
    ASSERT_TRUE(owner.handshake(server->port(), page()));
    owner.send(hello(deviceB, server->pairingKey()));
    EXPECT_TRUE(numbered(owner, 1));
}

TEST_F(ApprovalTest, TheSettingAndTheKeyAreKeptAndTurningItOffLetsWaitingPhonesIn)
{
    auto o = options();
    o.approval = Approval::fromSettings; // as the window: on at first, then as set
    o.settingsStore = settings.factory();
    startServer(o);
    EXPECT_TRUE(server->askBeforeJoining());
    const QByteArray key = server->pairingKey();
    RawClient phone;
    ASSERT_TRUE(phone.handshake(server->port()));
    ASSERT_TRUE(toldToWait(phone));

    server->setAskBeforeJoining(false);
    EXPECT_TRUE(numbered(phone, 1));
    EXPECT_TRUE(server->waitingPhones().empty());
    EXPECT_TRUE(server->rememberedPhones().empty()); // nobody was asked

    server->dispose();
    startServer(o);
    EXPECT_FALSE(server->askBeforeJoining());
    EXPECT_EQ(server->pairingKey(), key);
}
