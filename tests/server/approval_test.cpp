// Who may play: what the gate lets through (Origin and Host), phones that wait for the
// owner, and what lets them in (the owner's answer, a remembered phone, the pairing key).
#include "page_proof.h"
#include "raw_client.h"
#include "server_fixture.h"
#include "sim_trace.h"

#include "key_catalogue.h"
#include "phone_names.h"
#include "phone_proof.h"
#include "setup_checks.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpSocket>

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>

#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#ifndef _WIN32
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace corvane;
using namespace corvane::test;

namespace {

const QByteArray deviceA = "AAAAAAAAAAAAAAAAAAAAAA";
const QByteArray deviceB = "BBBBBBBBBBBBBBBBBBBBBB";
const QByteArray deviceC = "CCCCCCCCCCCCCCCCCCCCCC";

// The reason of the server's close frame.
QByteArray closeReason(RawClient &phone)
{
    for (const auto &[op, payload] : phone.frames())
        if (op == opcode::close)
            return payload.mid(2);
    return {};
}

// The seconds a denied page is told to wait, or -1.
int deniedSeconds(RawClient &page)
{
    for (const QByteArray &text : page.texts()) {
        const auto message = nlohmann::json::parse(text.toStdString(), nullptr, false);
        if (message.is_object() && message.value("type", "") == "denied")
            return message.value("seconds", -1);
    }
    return -1;
}

QByteArray state(const char *json) { return clientFrame(opcode::text, json); }

#ifndef _WIN32
// A page over a plain socket: unlike QTcpSocket it tells a reset from an orderly end.
// Non-blocking, so the server in this thread runs while it waits.
struct PlainPage {
    int fd = -1;
    QByteArray received;
    bool reset = false;
    bool over = false;

    ~PlainPage()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool open(quint16 port, const QHostAddress &from, const QByteArray &request)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{}, remote{};
        local.sin_family = remote.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(from.toIPv4Address());
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        remote.sin_port = htons(port);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
            || ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0)
            return false;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        return send(request);
    }
    bool send(const QByteArray &bytes)
    {
        return ::send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Takes in what came; true once the connection is over (then `reset` says how).
    bool pump()
    {
        char buffer[4096];
        while (!over) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                received.append(buffer, got);
            } else if (got == 0) {
                over = true;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            } else {
                over = true;
                reset = errno == ECONNRESET;
            }
        }
        return over;
    }
    QByteArray nonce()
    {
        static const QRegularExpression challenge(QStringLiteral(R"re("type":"challenge","nonce":"([^"]+)")re"));
        QRegularExpressionMatch match;
        (void)QTest::qWaitFor([&] { return pump(), (match = challenge.match(QString::fromLatin1(received))).hasMatch(); },
                              3000);
        return match.captured(1).toLatin1();
    }
};
#endif

struct ApprovalTest : MappedServerFixture {
    WsServer::Options asking()
    {
        WsServer::Options o = options();
        o.approval = Approval::ask;
        o.settingsStore = settings.factory();
        return o;
    }
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(server->setup().port()); }
    QByteArray page() const { return upgradeWith(host(), "http://" + host()); }
    // Waits until exactly n phones wait, and gives the newest.
    WaitingPhone waitingPhone(std::size_t n = 1)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->admission().waitingPhones().size() == n; }, 3000));
        const auto waiting = server->admission().waitingPhones();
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
    // A page from `from` that answers its nonce as the device `device` (with the pairing
    // key `pair`, when given); then sends `then`, if anything.
    std::unique_ptr<RawClient> openPage(const QHostAddress &from, const QByteArray &device, const QByteArray &pair = {},
                                        const QByteArray &then = {})
    {
        auto client = std::make_unique<RawClient>();
        EXPECT_TRUE(client->handshake(server->setup().port(), page(), from));
        const QByteArray nonce = nonceOf(*client);
        EXPECT_FALSE(nonce.isEmpty());
        client->send(clientFrame(opcode::text, helloText(device, nonce, pair))
                     + (then.isEmpty() ? QByteArray() : clientFrame(opcode::text, then)));
        return client;
    }
};

} // namespace

TEST_F(ApprovalTest, TheGateLetsInAppsAndItsOwnPageOnlyAndNamesTheStatus)
{
    startServer();
    const QByteArray port = QByteArray::number(server->setup().port());
    const QByteArray own = "127.0.0.1:" + port;
    std::vector<GateCase> all = gateCases("http", port);
    // A phone on the network names the PC's own network address.
    if (isKnownAddress(server->setup().ip())) {
        const QByteArray lan = server->setup().ip().toLatin1() + ':' + port;
        all.push_back({"page on the PC's network address", upgradeWith(lan, "http://" + lan), "101"});
    }
    for (const auto &c : all) {
        const QByteArray answer = answerHead(server->setup().port(), c.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + c.status + ' ')) << c.what << ": " << answer.left(40).toStdString();
        if (c.status == "426") {
            EXPECT_TRUE(answer.contains("\r\nSec-WebSocket-Version: 13\r\n")) << c.what;
        }
        if (c.status == "200") {
            EXPECT_TRUE(answer.contains("connect-src 'self' ws://" + own + ";")) << c.what;
        }
    }
    // Only the four upgrades that were let in became players, one after the other.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().list().empty(); }, 3000));
}

TEST_F(ApprovalTest, AWaitingPhoneReachesNoOutputUntilTheOwnerAllowsIt)
{
    startServer(asking());
    RawClient phone;
    ASSERT_TRUE(phone.handshake(server->setup().port()));
    const WaitingPhone waiting = waitingPhone();
    EXPECT_EQ(waiting.kind, PhoneKind::app);
    EXPECT_EQ(waiting.address, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(toldToWait(phone));

    phone.send(state(R"({"a":true,"lx":1.0})"));
    phone.send(state(R"({"type":"mouse","dx":40,"dy":0,"ld":true,"sc":1})"));
    ASSERT_TRUE(phone.roundTrip()); // all of it read by the server
    EXPECT_TRUE(server->players().list().empty());
    EXPECT_EQ(server->onscreenPad().lastState(), CorvaneState{});
    EXPECT_TRUE(trace.calls("vigem_target_add").empty());
    EXPECT_TRUE(trace.calls("vigem_target_x360_update").empty());
    EXPECT_TRUE(trace.calls("SendInput").empty());
    EXPECT_FALSE(phone.texts().join().contains("player"));

    ASSERT_TRUE(server->admission().allowPhone(waiting.id));
    EXPECT_TRUE(numbered(phone, 1));
    EXPECT_TRUE(server->admission().waitingPhones().empty());
    ASSERT_EQ(server->admission().rememberedPhones().size(), 1u);
    EXPECT_EQ(server->admission().rememberedPhones()[0].kind, PhoneKind::app);
    EXPECT_EQ(server->admission().rememberedPhones()[0].id, QStringLiteral("127.0.0.1"));
    phone.send(state(R"({"a":true})")); // what it sends now counts
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState().a; }, 3000));
}

// A waiting phone is read slowly (a stranger's flood must not cost the players); what it
// sent meanwhile is not lost once it is allowed.
TEST_F(ApprovalTest, WhatAWaitingPhoneSentBeyondItsShareArrivesOnceItPlays)
{
    startServer(asking());
    RawClient phone;
    ASSERT_TRUE(phone.handshake(server->setup().port(), upgradeRequest, QHostAddress(QStringLiteral("127.0.0.2"))));
    ASSERT_TRUE(toldToWait(phone));
    QByteArray flood;
    const QByteArray neutral = state(R"({"lx":0,"ly":0,"rx":0,"ry":0,"lt":0,"rt":0,"b":false,"x":false,"y":false})");
    while (flood.size() < 256 * 1024)
        flood += neutral;
    phone.send(flood + state(R"({"a":true})"));
    ASSERT_TRUE(server->admission().allowPhone(waitingPhone().id));
    ASSERT_TRUE(numbered(phone, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState().a; }, 5000));
}

TEST_F(ApprovalTest, DeniedRememberedForgottenAndSentAwayApps)
{
    auto o = asking();
    o.denyHold = std::chrono::milliseconds(300);
    startServer(o);

    // Denied: a policy close; back within the hold it is turned away without asking.
    RawClient denied;
    ASSERT_TRUE(denied.handshake(server->setup().port()));
    ASSERT_TRUE(server->admission().denyPhone(waitingPhone().id));
    EXPECT_TRUE(closedWith(denied, 1008));
    EXPECT_TRUE(server->admission().waitingPhones().empty());
    RawClient again;
    ASSERT_TRUE(again.handshake(server->setup().port()));
    EXPECT_TRUE(closedWith(again, 1008));
    EXPECT_TRUE(server->admission().waitingPhones().empty());
    QTest::qWait(350); // the hold is over: it may ask again

    // Allowed once, it joins at once the next time.
    auto allowed = std::make_unique<RawClient>();
    ASSERT_TRUE(allowed->handshake(server->setup().port()));
    ASSERT_TRUE(server->admission().allowPhone(waitingPhone().id));
    ASSERT_TRUE(numbered(*allowed, 1));
    allowed.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().empty(); }, 3000));
    RawClient back;
    ASSERT_TRUE(back.handshake(server->setup().port()));
    EXPECT_TRUE(numbered(back, 1));
    EXPECT_TRUE(server->admission().waitingPhones().empty());

    // Sent away from the window: forgotten (the window's list is told), it waits again.
    QSignalSpy admissionTold(&server->admission(), &AdmissionView::changed);
    QCoro::waitFor(server->players().disconnectPlayer(server->players().list().at(0)));
    EXPECT_TRUE(server->admission().rememberedPhones().empty());
    EXPECT_FALSE(admissionTold.isEmpty());
    RawClient returning;
    ASSERT_TRUE(returning.handshake(server->setup().port()));
    EXPECT_TRUE(toldToWait(returning));

    // Forgotten from the list: the same.
    ASSERT_TRUE(server->admission().allowPhone(waitingPhone().id));
    ASSERT_TRUE(numbered(returning, 1));
    ASSERT_EQ(server->admission().rememberedPhones().size(), 1u);
    server->admission().forgetPhone(server->admission().rememberedPhones()[0]);
    EXPECT_TRUE(server->admission().rememberedPhones().empty());
    RawClient second;
    ASSERT_TRUE(second.handshake(server->setup().port()));
    EXPECT_TRUE(toldToWait(second));
    EXPECT_EQ(server->players().list().size(), 1u); // the one playing plays on
}

namespace {
const QHostAddress one(QStringLiteral("127.0.0.1"));
const QHostAddress two(QStringLiteral("127.0.0.2"));
const QHostAddress three(QStringLiteral("127.0.0.3"));
const QHostAddress four(QStringLiteral("127.0.0.4"));
const QHostAddress five(QStringLiteral("127.0.1.5"));
} // namespace

TEST_F(ApprovalTest, PagesPairByTheKeyOrTheirDeviceKeyAndARenewedKeyStopsOldCodes)
{
    auto o = asking();
    o.helloWait = std::chrono::milliseconds(200);
    startServer(o);
    const QByteArray key = server->admission().pairingKey();
    ASSERT_EQ(key.size(), 22);

    // Scanned the code: joins at once, remembered by its device key's fingerprint (the
    // same id as ever), which never crossed the network. The window's list of phones
    // remembered is told, though nobody was asked.
    QSignalSpy admissionTold(&server->admission(), &AdmissionView::changed);
    auto scanned = openPage(one, deviceA, key, R"({"a":true})");
    ASSERT_TRUE(numbered(*scanned, 1));
    EXPECT_FALSE(admissionTold.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState().a; }, 3000)); // sent with the hello
    ASSERT_EQ(server->admission().rememberedPhones().size(), 1u);
    EXPECT_EQ(server->admission().rememberedPhones()[0].kind, PhoneKind::browser);
    EXPECT_EQ(server->admission().rememberedPhones()[0].id, QString::fromLatin1(chainOf(deviceA).id));
    scanned.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().empty(); }, 3000));

    // The same phone later, without the key: the proof of its device key is enough.
    auto back = openPage(two, deviceA);
    EXPECT_TRUE(numbered(*back, 1));

    // A new key: the old code is a wrong proof (the page drops it); the new one pairs.
    server->admission().renewPairingKey();
    EXPECT_NE(server->admission().pairingKey(), key);
    auto oldCode = openPage(three, deviceB, key);
    EXPECT_TRUE(closedWith(*oldCode, 1008));
    EXPECT_EQ(closeReason(*oldCode), "wrong proof");
    auto newCode = openPage(three, deviceC, server->admission().pairingKey());
    EXPECT_TRUE(numbered(*newCode, 2));

    // A page that says nothing waits, once its time to say who it is has passed.
    RawClient silent;
    ASSERT_TRUE(silent.handshake(server->setup().port(), page()));
    EXPECT_TRUE(toldToWait(silent));

    // A stranger allowed by hand is remembered by the link it showed: next time it
    // joins at once.
    auto stranger = openPage(four, deviceB);
    ASSERT_TRUE(toldToWait(*stranger));
    ASSERT_TRUE(server->admission().allowPhone(waitingPhone(2).id));
    ASSERT_TRUE(numbered(*stranger, 3));
    stranger.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 2; }, 3000));
    auto strangerBack = openPage(four, deviceB);
    EXPECT_TRUE(numbered(*strangerBack, 3));

    // Sent away from the window, even the pairing key does not bring it back.
    const auto players = server->players().list();
    QCoro::waitFor(server->players().disconnectPlayer(players.at(1)));
    auto kicked = openPage(five, deviceC, server->admission().pairingKey());
    EXPECT_TRUE(toldToWait(*kicked));
}

TEST_F(ApprovalTest, GuessesAreChargedAtOnceAndACapturedExchangeIsWorthNothing)
{
    // Real figures: a burst of 30 attempts, 1 back a second (here none come back during
    // the test), 12 more for each wrong proof.
    auto o = asking();
    o.attemptRefill = std::chrono::minutes(10);
    startServer(o);
    const QByteArray key = server->admission().pairingKey();
    const QByteArray wrongKey = "wrongwrongwrongwrongww";

    // Thousands of answers on one connection: the first wrong one ends it, the right
    // key after it never arrives.
    {
        RawClient guesser;
        ASSERT_TRUE(guesser.handshake(server->setup().port(), page(), two));
        const QByteArray nonce = nonceOf(guesser);
        QByteArray burst;
        const QByteArray wrong = clientFrame(opcode::text, helloText(deviceB, nonce, wrongKey));
        for (int i = 0; i < 5000; ++i)
            burst += wrong;
        guesser.send(burst + clientFrame(opcode::text, helloText(deviceB, nonce, key)));
        EXPECT_TRUE(closedWith(guesser, 1008));
        EXPECT_EQ(closeReason(guesser), "wrong proof");
    }
    // A waiting stranger does not get a second answer either.
    auto waiter = openPage(three, deviceC);
    ASSERT_TRUE(toldToWait(*waiter));
    waiter->send(clientFrame(opcode::text, helloText(deviceC, nonceOf(*waiter), key)));
    ASSERT_TRUE(waiter->roundTrip());
    EXPECT_TRUE(server->players().list().empty());

    // From the guesser's address, two more wrong proofs (30 - 13 = 17, 17 - 13 = 4, 4 - 13
    // < 0), then 429 for a while.
    int guesses = 0;
    for (; guesses < 10; ++guesses) {
        RawClient next;
        if (!next.handshake(server->setup().port(), page(), two)) {
            EXPECT_TRUE(next.received.startsWith("HTTP/1.1 429 ")) << next.received.left(30).toStdString();
            break;
        }
        next.send(clientFrame(opcode::text, helloText(deviceB, nonceOf(next), wrongKey)));
        EXPECT_TRUE(closedWith(next, 1008));
    }
    EXPECT_EQ(guesses, 2);

    // The owner pairs from elsewhere; whoever captured that exchange replays it on a
    // connection of their own: another nonce, so a wrong proof. Nor does the captured
    // answer of the device key without the pairing key bring the phone in.
    RawClient owner;
    ASSERT_TRUE(owner.handshake(server->setup().port(), page(), four));
    const QByteArray captured = helloText(deviceA, nonceOf(owner), key);
    owner.send(clientFrame(opcode::text, captured));
    ASSERT_TRUE(numbered(owner, 1));
    const QByteArray capturedPlain = helloText(deviceA, nonceOf(owner));
    for (const QByteArray &replayed : {captured, capturedPlain}) {
        RawClient replay;
        ASSERT_TRUE(replay.handshake(server->setup().port(), page(), five));
        ASSERT_FALSE(nonceOf(replay).isEmpty());
        replay.send(clientFrame(opcode::text, replayed));
        EXPECT_TRUE(closedWith(replay, 1008));
        EXPECT_EQ(closeReason(replay), "wrong proof");
    }
    EXPECT_EQ(server->players().list().size(), 1u);
}

TEST_F(ApprovalTest, OneIdentityOnePhone)
{
    startServer(asking());
    QSignalSpy claims(&server->players(), &PlayersView::identityClaimed);
    auto owner = openPage(two, deviceA, server->admission().pairingKey());
    ASSERT_TRUE(numbered(*owner, 1));

    // Its device key copied to another phone: refused while the owner plays, and said.
    auto copy = openPage(three, deviceA);
    EXPECT_TRUE(closedWith(*copy, 1008));
    EXPECT_EQ(closeReason(*copy), "in use");
    ASSERT_TRUE(QTest::qWaitFor([&] { return claims.size() == 1; }, 3000));
    EXPECT_EQ(claims[0][0].toInt(), 1);
    owner->send(state(R"({"a":true})"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState().a; }, 3000));
    EXPECT_EQ(server->players().list().size(), 1u);

    // An app is known by its address: a second connection from there is the same claim.
    RawClient app;
    ASSERT_TRUE(app.handshake(server->setup().port(), upgradeRequest, four));
    ASSERT_TRUE(server->admission().allowPhone(waitingPhone().id));
    ASSERT_TRUE(numbered(app, 2));
    RawClient sameAddress;
    ASSERT_TRUE(sameAddress.handshake(server->setup().port(), upgradeRequest, four));
    EXPECT_TRUE(closedWith(sameAddress, 1008));
    ASSERT_TRUE(QTest::qWaitFor([&] { return claims.size() == 2; }, 3000));
    EXPECT_EQ(claims[1][0].toInt(), 2);
    EXPECT_EQ(server->players().list().size(), 2u);

    // Once the owner has gone, the phone with the key plays.
    owner.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 3000));
    auto later = openPage(three, deviceA);
    EXPECT_TRUE(numbered(*later, 1));
}

TEST_F(ApprovalTest, WaitingPlacesAreForStrangersOnlyAndTheOldestOfTheBusiestGivesWay)
{
    auto o = asking();
    o.maxWaiting = 4;
    o.maxWaitingPerAddress = 2;
    startServer(o);
    // A phone allowed before.
    {
        auto first = openPage(one, deviceB, server->admission().pairingKey());
        ASSERT_TRUE(numbered(*first, 1));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().empty(); }, 3000));

    // Two addresses come back again and again: each keeps its two newest places.
    std::vector<std::unique_ptr<RawClient>> flood;
    for (int round = 0; round < 3; ++round)
        for (const QHostAddress &from : {two, three}) {
            flood.push_back(std::make_unique<RawClient>());
            ASSERT_TRUE(flood.back()->handshake(server->setup().port(), upgradeRequest, from));
            ASSERT_TRUE(toldToWait(*flood.back()));
        }
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(closedWith(*flood[i], 1000)) << i;
        EXPECT_EQ(closeReason(*flood[i]), "gave way");
    }
    EXPECT_EQ(server->admission().waitingPhones().size(), 4u);

    // Who proves who it is needs no place: the owner's page with the pairing key, and
    // the page allowed before, each from one of those addresses.
    auto owner = openPage(two, deviceA, server->admission().pairingKey());
    EXPECT_TRUE(numbered(*owner, 1));
    auto allowed = openPage(three, deviceB);
    EXPECT_TRUE(numbered(*allowed, 2));
    EXPECT_EQ(server->admission().waitingPhones().size(), 4u);

    // A stranger from a third address gets a place; the oldest of the first address
    // (the busiest, first come) gives way.
    auto stranger = openPage(four, deviceC);
    EXPECT_TRUE(toldToWait(*stranger));
    EXPECT_TRUE(closedWith(*flood[2], 1000));
    std::map<QString, int> perAddress;
    for (const WaitingPhone &phone : server->admission().waitingPhones())
        ++perAddress[phone.address];
    EXPECT_EQ(perAddress, (std::map<QString, int>{{"127.0.0.2", 1}, {"127.0.0.3", 2}, {"127.0.0.4", 1}}));
}

TEST_F(ApprovalTest, AnUnansweredPhoneIsLetGoAndMayAskAgain)
{
    auto o = asking();
    o.answerWait = std::chrono::milliseconds(300);
    startServer(o);
    RawClient phone;
    ASSERT_TRUE(phone.handshake(server->setup().port(), upgradeRequest, two));
    ASSERT_TRUE(toldToWait(phone));
    EXPECT_TRUE(QTest::qWaitFor([&] { return phone.closeCode() == 1000; }, 5000));
    EXPECT_EQ(closeReason(phone), "not allowed in time");
    EXPECT_TRUE(server->admission().waitingPhones().empty());
    RawClient again;
    ASSERT_TRUE(again.handshake(server->setup().port(), upgradeRequest, two));
    EXPECT_TRUE(toldToWait(again));
}

TEST_F(ApprovalTest, ANoHoldsTheAddressWhateverKeyItBringsAndGrowsForRepeats)
{
    auto o = asking();
    o.denyHold = std::chrono::milliseconds(1500);
    startServer(o);
    auto asked = openPage(two, deviceA);
    ASSERT_TRUE(toldToWait(*asked));
    ASSERT_TRUE(server->admission().denyPhone(waitingPhone().id));
    EXPECT_TRUE(closedWith(*asked, 1008));
    EXPECT_EQ(deniedSeconds(*asked), 2); // told how long, rounded up
    ASSERT_EQ(server->admission().saidNo().size(), 1u);
    EXPECT_EQ(server->admission().saidNo()[0].address, QStringLiteral("127.0.0.2"));

    // Fresh keys, a page that says nothing, the app: turned away unasked while it holds.
    const struct {
        const char *what;
        std::function<std::unique_ptr<RawClient>()> open;
    } comers[] = {
        {"fresh device key", [&] { return openPage(two, deviceB); }},
        {"another fresh key", [&] { return openPage(two, deviceC); }},
        {"app", [&] {
             auto app = std::make_unique<RawClient>();
             EXPECT_TRUE(app->handshake(server->setup().port(), upgradeRequest, two));
             return app;
         }},
    };
    for (const auto &c : comers) {
        auto phone = c.open();
        EXPECT_TRUE(closedWith(*phone, 1008)) << c.what;
        EXPECT_GE(deniedSeconds(*phone), 1) << c.what;
    }
    EXPECT_TRUE(server->admission().waitingPhones().empty());
    // Who proves the pairing key is not asked about, so it plays.
    auto owner = openPage(two, deviceA, server->admission().pairingKey());
    EXPECT_TRUE(numbered(*owner, 1));

    // Once it has run out it may ask again; a second No lasts twice as long.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->admission().saidNo().empty(); }, 5000));
    auto second = openPage(two, deviceB);
    ASSERT_TRUE(toldToWait(*second));
    ASSERT_TRUE(server->admission().denyPhone(waitingPhone().id));
    EXPECT_TRUE(closedWith(*second, 1008));
    EXPECT_EQ(deniedSeconds(*second), 3);
    ASSERT_EQ(server->admission().saidNo().size(), 1u);
    EXPECT_GT(server->admission().saidNo()[0].left, std::chrono::milliseconds(1500));

    // Taken back from the window: asked about again at once.
    QSignalSpy changes(&server->admission(), &AdmissionView::changed);
    EXPECT_TRUE(server->admission().takeBackNo(QStringLiteral("127.0.0.2")));
    EXPECT_FALSE(changes.isEmpty());
    EXPECT_TRUE(server->admission().saidNo().empty());
    auto third = openPage(two, deviceC);
    EXPECT_TRUE(toldToWait(*third));
}

#ifndef _WIN32
// A page goes on sending once it has answered its nonce; turned away then, with much of
// that still unread, it gets its No and the close, and an orderly end once it answers
// the close (a reset would lose them in a browser).
TEST_F(ApprovalTest, APageTurnedAwayWhileItSendsGetsItsNoAndAnOrderlyEnd)
{
    startServer(asking());
    auto asked = openPage(two, deviceA);
    ASSERT_TRUE(toldToWait(*asked));
    ASSERT_TRUE(server->admission().denyPhone(waitingPhone().id));
    ASSERT_TRUE(closedWith(*asked, 1008));

    PlainPage fresh;
    ASSERT_TRUE(fresh.open(server->setup().port(), two, page()));
    const QByteArray nonce = fresh.nonce();
    ASSERT_FALSE(nonce.isEmpty());
    QByteArray states;
    while (states.size() < 64 * 1024)
        states += state(R"({"lx":0,"ly":0,"a":false})");
    ASSERT_TRUE(fresh.send(clientFrame(opcode::text, helloText(deviceB, nonce)) + states));
    const QByteArray closeFrame("\x88", 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.pump() || fresh.received.contains(closeFrame); }, 3000));
    EXPECT_TRUE(fresh.received.contains(R"({"type":"denied","seconds":)"));
    const qsizetype at = fresh.received.indexOf(closeFrame);
    ASSERT_GE(at, 0) << (fresh.reset ? "reset" : "ended without a close");
    ASSERT_GE(fresh.received.size(), at + 4);
    EXPECT_EQ((quint8(fresh.received[at + 2]) << 8) | quint8(fresh.received[at + 3]), 1008);

    (void)fresh.send(clientFrame(opcode::close, QByteArray("\x03\xf0", 2)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fresh.pump(); }, 3000));
    EXPECT_FALSE(fresh.reset);
}
#endif // the plain socket is POSIX's; the close itself is the same code on Windows

TEST_F(ApprovalTest, HellosObeyTheMessageLimits)
{
    startServer(asking());
    RawClient client;
    ASSERT_TRUE(client.handshake(server->setup().port(), page(), two));
    const QByteArray nonce = nonceOf(client);
    // Too deep and too large: dropped unread, like any phone message; the page's real
    // answer after them still counts.
    const QByteArray deep = R"({"type":"hello","x":)" + QByteArray(4000, '[') + QByteArray(4000, ']') + '}';
    const QByteArray large = R"({"type":"hello","x":")" + QByteArray(9000, 'x') + "\"}";
    client.send(clientFrame(opcode::text, deep) + clientFrame(opcode::text, large)
                + clientFrame(opcode::text, helloText(deviceA, nonce, server->admission().pairingKey())));
    EXPECT_TRUE(numbered(client, 1));
}

#ifndef Q_OS_WIN
TEST_F(ApprovalTest, TheSettingsFileIsTheOwnersOnly)
{
    QTemporaryDir home;
    const QString older = home.filePath(QStringLiteral("older.ini"));
    const QString fresh = home.filePath(QStringLiteral("Corvane/fresh.ini"));
    {
        QSettings store(older, QSettings::IniFormat);
        store.setValue(QStringLiteral("output_mode_v1"), QStringLiteral("both"));
    }
    QFile(older).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    for (const QString &path : {older, fresh}) {
        auto o = asking();
        o.settingsStore = [path] { return std::make_unique<QSettings>(path, QSettings::IniFormat); };
        startServer(o);
        EXPECT_EQ(QFileInfo(path).permissions(), ownerOnly) << path.toStdString();
        server->admission().renewPairingKey();
        EXPECT_EQ(QFileInfo(path).permissions(), ownerOnly) << path.toStdString();
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value(QStringLiteral("pairing_key_v1")).toByteArray(),
                  server->admission().pairingKey());
        server->dispose();
    }
    EXPECT_EQ(QFileInfo(QFileInfo(fresh).absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFileDevice::Permissions());
    EXPECT_EQ(QSettings(older, QSettings::IniFormat).value(QStringLiteral("output_mode_v1")).toString(),
              QStringLiteral("both"));
}
#endif

TEST_F(ApprovalTest, TheSettingAndTheKeyAreKeptAndTurningItOffLetsWaitingPhonesIn)
{
    auto o = options();
    o.approval = Approval::fromSettings; // as the window: on at first, then as set
    o.settingsStore = settings.factory();
    startServer(o);
    EXPECT_TRUE(server->admission().askBeforeJoining());
    const QByteArray key = server->admission().pairingKey();
    RawClient phone;
    ASSERT_TRUE(phone.handshake(server->setup().port()));
    ASSERT_TRUE(toldToWait(phone));

    server->admission().setAskBeforeJoining(false);
    EXPECT_TRUE(numbered(phone, 1));
    EXPECT_TRUE(server->admission().waitingPhones().empty());
    EXPECT_TRUE(server->admission().rememberedPhones().empty()); // nobody was asked

    server->dispose();
    startServer(o);
    EXPECT_FALSE(server->admission().askBeforeJoining());
    EXPECT_EQ(server->admission().pairingKey(), key);
}

// Whoever has the pairing key can be remembered under as many device keys as it likes:
// when the list is full it is that address's own oldest that goes, not the phones the
// owner allowed from elsewhere.
TEST(PhoneTrust, ManyPhonesFromOneAddressPushOutTheirOwnOnly)
{
    PhoneTrust trust;
    trust.remember(PhoneKind::browser, deviceFingerprint(deviceA), QStringLiteral("192.168.1.20"));
    trust.remember(PhoneKind::app, QStringLiteral("192.168.1.21"), QStringLiteral("192.168.1.21"));
    std::vector<QString> flood;
    for (int i = 0; i < 100; ++i) {
        flood.push_back(deviceFingerprint("flood" + QByteArray::number(i)));
        trust.remember(PhoneKind::browser, flood.back(), QStringLiteral("192.168.1.66"));
    }
    EXPECT_TRUE(trust.knows(PhoneKind::browser, deviceFingerprint(deviceA)));
    EXPECT_TRUE(trust.knows(PhoneKind::app, QStringLiteral("192.168.1.21")));
    EXPECT_TRUE(trust.knows(PhoneKind::browser, flood.back()));
    EXPECT_FALSE(trust.knows(PhoneKind::browser, flood.front()));
    EXPECT_EQ(trust.remembered().size(), 64u);

    // With the list full, a newcomer from a quiet address still takes the flood's oldest.
    trust.remember(PhoneKind::browser, deviceFingerprint(deviceB), QStringLiteral("192.168.1.22"));
    EXPECT_TRUE(trust.knows(PhoneKind::browser, deviceFingerprint(deviceB)));
    EXPECT_TRUE(trust.knows(PhoneKind::browser, deviceFingerprint(deviceA)));
    EXPECT_EQ(trust.remembered().size(), 64u);
}

namespace {

// A page's chain of its own (not shared with the device keys above).
TestChain freshChain(const char *name) { return TestChain(deviceSecret(name)); }

// One connection from `from` answering its nonce with answer(nonce).
std::unique_ptr<RawClient> answerWith(quint16 port, const QByteArray &request, const QHostAddress &from,
                                      const std::function<QByteArray(const QByteArray &)> &answer)
{
    auto client = std::make_unique<RawClient>();
    EXPECT_TRUE(client->handshake(port, request, from));
    const QByteArray nonce = nonceOf(*client);
    EXPECT_FALSE(nonce.isEmpty());
    client->send(clientFrame(opcode::text, answer(nonce)));
    return client;
}

} // namespace

struct ChainTest : ApprovalTest {
    // One wrong proof empties an address's bucket: its next upgrade gets 429.
    WsServer::Options strict()
    {
        WsServer::Options o = asking();
        o.attemptBurst = 13;
        o.attemptRefill = std::chrono::minutes(10);
        return o;
    }
    std::unique_ptr<RawClient> answer(const QHostAddress &from, const std::function<QByteArray(const QByteArray &)> &f)
    {
        return answerWith(server->setup().port(), page(), from, f);
    }
    // Plays, then goes.
    void playsAndGoes(const QHostAddress &from, const std::function<QByteArray(const QByteArray &)> &f, int number = 1)
    {
        auto phone = answer(from, f);
        EXPECT_TRUE(numbered(*phone, number));
        phone.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().list().empty(); }, 3000));
    }
    QByteArray tipOf(const QByteArray &id) const
    {
        for (const RememberedPhone &phone : server->admission().rememberedPhones())
            if (phone.id == QString::fromLatin1(id))
                return phone.tip;
        return {};
    }
    // The connection was refused as a wrong proof and its address charged for it.
    bool refusedAndCharged(RawClient &phone, const QHostAddress &from)
    {
        if (!closedWith(phone, 1008) || closeReason(phone) != "wrong proof")
            return false;
        RawClient next;
        return !next.handshake(server->setup().port(), page(), from) && next.received.startsWith("HTTP/1.1 429 ");
    }
};

TEST_F(ChainTest, EachConnectionShowsTheNextLinkAndNothingSeenOrAboveTheTipHolds)
{
    startServer(strict());
    TestChain chain = freshChain("chain page");
    const QByteArray key = server->admission().pairingKey();
    // Paired by the QR code: remembered by its id, the link it showed its tip.
    playsAndGoes(two, [&](const QByteArray &nonce) { return chain.hello(nonce, key); });
    EXPECT_EQ(tipOf(chain.id), chainLink(chain.seed, chainLength - 1));
    // By its chain alone, and links lost on the way (connections the server never saw
    // the hello of) within the window.
    playsAndGoes(two, [&](const QByteArray &nonce) { return chain.hello(nonce); });
    playsAndGoes(two, [&](const QByteArray &nonce) { return chain.hello(nonce, {}, chainWindow); });
    const QByteArray seen = chainLink(chain.seed, chainLength - chain.used);
    EXPECT_EQ(tipOf(chain.id), seen);

    // The tip is kept: after a restart, it is where it was.
    server->dispose();
    startServer(strict());
    EXPECT_EQ(tipOf(chain.id), seen);

    const auto link = [&](int belowTip) { return chainLink(chain.seed, chainLength - chain.used - belowTip); };
    const struct {
        const char *what;
        std::function<QByteArray(const QByteArray &)> answer;
    } wrong[] = {
        {"the link seen last, proved anew", [&](const QByteArray &n) { return chain.helloWith(seen, n); }},
        {"a link above the tip", [&](const QByteArray &n) { return chain.helloWith(link(-1), n); }},
        {"the anchor", [&](const QByteArray &n) { return chain.helloWith(chain.anchor, n); }},
        {"beyond the window", [&](const QByteArray &n) { return chain.helloWith(link(chainWindow + 1), n); }},
        {"the next link, proved for another nonce",
         [&](const QByteArray &) { return chain.helloWith(link(1), "Zm9vYmFyYmF6cXV4cXV1eA"); }},
        {"garbage", [&](const QByteArray &) {
             return R"({"type":"hello","id":")" + chain.id + R"(","link":"nothex","proof":[1]})";
         }},
        {"no link", [&](const QByteArray &) { return R"({"type":"hello","id":")" + chain.id + "\"}"; }},
    };
    int address = 10;
    for (const auto &c : wrong) {
        const QHostAddress from(QStringLiteral("127.0.1.%1").arg(address++));
        auto phone = answer(from, c.answer);
        EXPECT_TRUE(refusedAndCharged(*phone, from)) << c.what;
        EXPECT_EQ(tipOf(chain.id), seen) << c.what;
    }
    EXPECT_TRUE(server->players().list().empty());
    // The phone itself still joins with its next link.
    playsAndGoes(two, [&](const QByteArray &nonce) { return chain.hello(nonce); });
}

TEST_F(ChainTest, WhatAListenerSawOfAnEnrolmentGetsItNothing)
{
    startServer(strict());
    const QByteArray key = server->admission().pairingKey();
    // Allowed by hand: all it sent is public.
    TestChain byHand = freshChain("by hand");
    QByteArray heard, heardNonce;
    {
        auto phone = answer(two, [&](const QByteArray &nonce) {
            heardNonce = nonce;
            return heard = byHand.hello(nonce);
        });
        ASSERT_TRUE(toldToWait(*phone));
        ASSERT_TRUE(server->admission().allowPhone(waitingPhone().id));
        ASSERT_TRUE(numbered(*phone, 1));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().empty(); }, 3000));
    EXPECT_EQ(tipOf(byHand.id), chainLink(byHand.seed, chainLength - 1));
    // And by the QR code.
    TestChain paired = freshChain("paired");
    QByteArray heardPaired;
    playsAndGoes(three, [&](const QByteArray &nonce) { return heardPaired = paired.hello(nonce, key); });

    const QByteArray byHandLink = chainLink(byHand.seed, chainLength - 1);
    const struct {
        const char *what;
        std::function<QByteArray(const QByteArray &)> answer;
    } replays[] = {
        {"the hello as heard", [&](const QByteArray &) { return heard; }},
        {"its link, proved for the new nonce", [&](const QByteArray &n) { return byHand.helloWith(byHandLink, n); }},
        {"the paired hello as heard", [&](const QByteArray &) { return heardPaired; }},
        {"the paired link and anchor, proved anew", [&](const QByteArray &n) {
             return paired.helloWith(chainLink(paired.seed, chainLength - 1), n);
         }},
    };
    int address = 10;
    for (const auto &c : replays) {
        const QHostAddress from(QStringLiteral("127.0.2.%1").arg(address++));
        auto phone = answer(from, c.answer);
        EXPECT_TRUE(refusedAndCharged(*phone, from)) << c.what;
    }
    // The phones themselves still join with their next links.
    EXPECT_TRUE(server->players().list().empty());
    playsAndGoes(two, [&](const QByteArray &nonce) { return byHand.hello(nonce); });
    playsAndGoes(three, [&](const QByteArray &nonce) { return paired.hello(nonce); });
}

TEST_F(ChainTest, AChainRunningLowIsReplacedOnlyWithAValidLink)
{
    startServer(strict());
    TestChain chain = freshChain("re-anchor");
    playsAndGoes(two, [&](const QByteArray &nonce) { return chain.hello(nonce, server->admission().pairingKey()); });
    const QByteArray oldTip = tipOf(chain.id);

    // With a wrong link, the new anchor it brings is not taken.
    chain.nextSeed = deviceSecret("an attacker's chain");
    {
        const QHostAddress from(QStringLiteral("127.0.3.1"));
        auto phone = answer(from, [&](const QByteArray &n) { return chain.helloWith(oldTip, n); });
        EXPECT_TRUE(refusedAndCharged(*phone, from));
        EXPECT_EQ(tipOf(chain.id), oldTip);
    }
    // With the next link: the new chain's anchor is the tip, and until the page shows a
    // link of it, the old chain below that link holds too (the page may not have heard).
    chain.nextSeed = deviceSecret("the next chain");
    playsAndGoes(two, [&](const QByteArray &nonce) { return chain.hello(nonce); });
    EXPECT_EQ(tipOf(chain.id), chainAnchor(chain.nextSeed));
    playsAndGoes(two, [&](const QByteArray &nonce) { return chain.hello(nonce); });
    // The old link just shown, with another new anchor, is worth nothing.
    const QByteArray oldLink = chainLink(chain.seed, chainLength - chain.used);
    {
        const QHostAddress from(QStringLiteral("127.0.3.2"));
        TestChain thief = chain;
        thief.nextSeed = deviceSecret("an attacker's chain");
        auto phone = answer(from, [&](const QByteArray &n) { return thief.helloWith(oldLink, n); });
        EXPECT_TRUE(refusedAndCharged(*phone, from));
        EXPECT_EQ(tipOf(chain.id), chainAnchor(chain.nextSeed));
    }
    // On the new chain, under the same id; the old one is over.
    const TestChain before = chain;
    chain.moveOn();
    playsAndGoes(two, [&](const QByteArray &nonce) { return chain.hello(nonce); });
    EXPECT_EQ(tipOf(chain.id), chainLink(chain.seed, chainLength - 1));
    {
        const QHostAddress from(QStringLiteral("127.0.3.3"));
        TestChain old = before;
        old.nextSeed.clear();
        auto phone = answer(from, [&](const QByteArray &n) { return old.hello(n); });
        EXPECT_TRUE(refusedAndCharged(*phone, from));
    }
}

TEST_F(ChainTest, PhonesRememberedByTheirOldSecretAreMovedToTheChainItStarts)
{
    const QByteArray device = "OldPhoneOldPhoneOldPho";
    {
        auto store = settings.factory()();
        store->setValue(QStringLiteral("remembered_phones_v1"),
                        QString::fromLatin1(R"([{"kind":"browser","id":")" + deviceSecret(device).toHex()
                                            + R"(","address":"127.0.0.2","allowed":"2026-12-01T10:00:00Z"},)"
                                              R"({"kind":"browser","id":"not a secret","address":"127.0.0.9"}])"));
    }
    {
        PhoneNames names(settings.factory());
        names.setName(QString::fromLatin1(deviceSecret(device).toHex()), QStringLiteral("Anna's phone"));
    }
    startServer(strict());
    TestChain chain(deviceSecret(device)); // as its page starts it
    EXPECT_EQ(server->players().names().nameOf(QString::fromLatin1(chain.id)), QStringLiteral("Anna's phone"));
    ASSERT_EQ(server->admission().rememberedPhones().size(), 1u);
    EXPECT_EQ(server->admission().rememberedPhones()[0].id, QString::fromLatin1(chain.id));
    EXPECT_EQ(tipOf(chain.id), chain.anchor);
    // The old secret is not kept any more.
    EXPECT_FALSE(settings.factory()()->value(QStringLiteral("remembered_phones_v1")).toString().contains(
        QString::fromLatin1(deviceSecret(device).toHex())));
    // Its page joins at once, and moves to a chain of its own at once.
    chain.nextSeed = deviceSecret("its own chain");
    playsAndGoes(two, [&](const QByteArray &nonce) { return chain.hello(nonce); });
    chain.moveOn();
    playsAndGoes(two, [&](const QByteArray &nonce) { return chain.hello(nonce); });
}
