// End-to-end tests of the connection server with real WebSocket clients on loopback.
#include "raw_client.h"
#include "server_fixture.h"
#include "sim_trace.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <optional>

using namespace corvane;
using namespace corvane::test;

using WsServerTest = ServerFixture;

TEST_F(WsServerTest, RefusesWhatIsNotAnUpgradeWith400AndKeepsPlayers)
{
    startServer();
    auto phone = connectPhone();
    struct Case {
        const char *what;
        QByteArray request;
    } cases[] = {
        {"plain GET of an unknown path", "GET /nothing-here HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
        {"POST with upgrade headers", "POST / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n"},
        {"not HTTP", "\x05\x01 hello there\r\n\r\n"}, // (0x16 first opens the secure lane)
        {"head over 8 KiB", "GET / HTTP/1.1\r\nX-Filler: " + QByteArray(9000, 'a') + "\r\n\r\n"},
        {"endless head without end", "GET / HTTP/1.1\r\nX-Filler: " + QByteArray(20000, 'b')},
    };
    for (const Case &c : cases) {
        const QByteArray answer = rawExchange(server->setup().port(), c.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 ")) << c.what << ": " << answer.left(40).toStdString();
        EXPECT_TRUE(answer.endsWith("Content-Length: 0\r\nConnection: close\r\n\r\n")) << c.what;
    }
    EXPECT_EQ(server->players().list().size(), 1u);
    EXPECT_EQ(phone->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(WsServerTest, HalfARequestIsClosedAfterTheHeadTimeout)
{
    auto o = options();
    o.requestHeadTimeout = std::chrono::milliseconds(300);
    startServer(o);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->setup().port());
    ASSERT_TRUE(socket.waitForConnected(3000));
    socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_TRUE(server->players().list().empty());
}

TEST_F(WsServerTest, FifthPhoneGets503AndTheFourKeepPlaying)
{
    startServer();
    std::vector<std::unique_ptr<Phone>> phones;
    for (int i = 0; i < 4; ++i)
        phones.push_back(connectPhone());
    const QByteArray answer = rawExchange(server->setup().port(), upgradeRequest);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 503 ")) << answer.toStdString();
    EXPECT_EQ(server->players().list().size(), 4u);
    CorvaneState state;
    state.lx = 0.5;
    phones[3]->send(state);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState() == state; }, 3000));
}

TEST_F(WsServerTest, RacingHandshakesNeverMakeFivePlayers)
{
    startServer();
    std::vector<std::unique_ptr<Phone>> phones;
    for (int i = 0; i < 3; ++i)
        phones.push_back(connectPhone());
    std::size_t most = 0;
    QObject::connect(&server->players(), &PlayersView::changed, [&] { most = std::max(most, server->players().list().size()); });
    // Two upgrade requests that arrive together: each is answered the moment its head is
    // read, so the second finds four players and is refused before any handshake.
    QTcpSocket a, b;
    for (QTcpSocket *s : {&a, &b}) {
        s->connectToHost(QHostAddress::LocalHost, server->setup().port());
        ASSERT_TRUE(s->waitForConnected(3000));
    }
    a.write(upgradeRequest);
    b.write(upgradeRequest);
    a.flush();
    b.flush();
    QByteArray answerA, answerB;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            answerA += a.readAll();
            answerB += b.readAll();
            return server->players().list().size() == 4
                   && (b.state() == QAbstractSocket::UnconnectedState || a.state() == QAbstractSocket::UnconnectedState);
        },
        5000));
    // The one let in hears its number: the server has dealt with both heads by then.
    QTcpSocket &admitted = a.state() == QAbstractSocket::UnconnectedState ? b : a;
    QByteArray &admittedAnswer = &admitted == &a ? answerA : answerB;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (admittedAnswer += admitted.readAll()).contains("\"type\":\"player\""); }, 5000))
        << admittedAnswer.toStdString();
    answerA += a.readAll();
    answerB += b.readAll();
    EXPECT_EQ(most, 4u);
    EXPECT_EQ(server->players().list().size(), 4u);
    const QByteArray &refused = a.state() == QAbstractSocket::UnconnectedState ? answerA : answerB;
    EXPECT_TRUE(refused.startsWith("HTTP/1.1 503 ")) << refused.toStdString();
}

TEST_F(WsServerTest, NumbersAreTheLowestFreeAndStartAgainAfterStop)
{
    startServer();
    auto p1 = connectPhone();
    auto p2 = connectPhone();
    auto p3 = connectPhone();
    EXPECT_EQ(p1->numbers().front(), 1);
    EXPECT_EQ(p2->numbers().front(), 2);
    EXPECT_EQ(p3->numbers().front(), 3);
    p2->socket.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 2; }, 3000));
    auto p4 = connectPhone();
    EXPECT_EQ(p4->numbers().front(), 2);

    QCoro::waitFor(server->stop());
    EXPECT_FALSE(server->running());
    EXPECT_TRUE(server->players().list().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return p1->closedByServer() && p4->closedByServer(); }, 3000));

    QCoro::waitFor(server->start());
    ASSERT_TRUE(server->running());
    auto again = connectPhone();
    EXPECT_EQ(again->numbers().front(), 1);
}

TEST_F(WsServerTest, NumberMovesOnceToTheControllerSlot)
{
    SimTrace trace;
    startServer();
    // The test controller takes the first slot, so the phone's pad lands in slot 1.
    server->onscreenPad().apply(CorvaneState{});
    auto moved = connectPhone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return moved->numbers().size() == 2; }, 3000));
    EXPECT_EQ(moved->numbers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(server->players().list().front()->number(), 2);

    // Slot 0 is free again: the next phone is number 1 in slot 0 and hears it only once.
    server->onscreenPad().release();
    auto stays = connectPhone();
    // Its slot is known (the second lookup the bus answered), and what came of it has
    // reached the phone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace.slotsAnswered() == 2; }, 5000));
    ASSERT_TRUE(stays->roundTrip());
    EXPECT_EQ(stays->numbers(), std::vector<int>{1});
}

TEST_F(WsServerTest, BadFramesAreDroppedAndOversizedMessagesEndOnlyThatPhone)
{
    startServer();
    auto good = connectPhone();
    auto bad = connectPhone();
    bad->send(std::string("not json"));
    bad->send(std::string(R"({"lx":"left"})"));
    bad->socket.sendBinaryMessage(QByteArray("\x01\x02\x03", 3));
    CorvaneState state;
    state.a = true;
    bad->send(state);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState() == state; }, 3000));
    EXPECT_EQ(bad->socket.state(), QAbstractSocket::ConnectedState);

    bad->send(std::string(70 * 1024, ' ') + "{}");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bad->closedByServer(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 3000));
    // It was the last sender, so the last state is neutral again.
    EXPECT_EQ(server->onscreenPad().lastState(), CorvaneState{});
    EXPECT_EQ(good->socket.state(), QAbstractSocket::ConnectedState);
}

// The port is taken first: without it nothing else is set up (no firewall rule for a port
// the server does not have, no outputs, no beacon).
TEST_F(WsServerTest, PortInUseEndsTheStartAndSaysWhy)
{
    QTcpServer occupier;
    ASSERT_TRUE(occupier.listen(QHostAddress::AnyIPv4, 0));
    auto o = options();
    o.port = occupier.serverPort();
    server = std::make_unique<WsServer>(keyMapping, o);
    QSignalSpy changed(&server->setup(), &SetupView::changed);
    QCoro::waitFor(server->start());
    EXPECT_FALSE(server->running());
    EXPECT_EQ(server->setup().startError(), QStringLiteral("port %1 is already in use").arg(o.port));
    EXPECT_FALSE(server->setup().vigemAvailable());
    EXPECT_TRUE(system.calls().empty());
    EXPECT_EQ(server->setup().firewallStatus(), FirewallStatus::unchecked);
    EXPECT_EQ(changed.count(), 1);
    // No beacon keeps going after a failed start.
    EXPECT_TRUE(datagramsBeforeMarker(beaconReceiver, o.beaconInterval).empty());
}

// Port 0 lets the system choose: the port it chose is the one the firewall rule is added
// for and the one the beacon announces, and it stays the server's port once stopped.
TEST_F(WsServerTest, ThePortBoundReachesTheFirewallRuleAndTheBeacon)
{
    system.answer(QStringLiteral("netsh-add.exit"), "0");
    auto o = options();
    ASSERT_EQ(o.port, 0);
    startServer(o);
    const quint16 port = server->setup().port();
    ASSERT_NE(port, 0);
    const auto calls = system.calls();
    ASSERT_EQ(calls.size(), 2u); // looked for, then added
    EXPECT_EQ(calls[1].last(), QStringLiteral("localport=%1").arg(port));
    EXPECT_EQ(server->setup().firewallStatus(), FirewallStatus::ok);
    ASSERT_TRUE(QTest::qWaitFor([&] { return beaconReceiver.hasPendingDatagrams(); }, 3000));
    EXPECT_EQ(beaconReceiver.receiveDatagram().data(), QByteArray("corvane:") + QByteArray::number(port));
    QCoro::waitFor(server->stop());
    EXPECT_EQ(server->setup().port(), port);
    EXPECT_EQ(server->setup().facts().port, port);
}

// The set-up advice is the package's while its udev rule is installed; each start looks.
TEST_F(WsServerTest, EachStartLooksForThePackagedUinputRule)
{
    QTemporaryDir dir;
    const QString rule = dir.filePath(QStringLiteral("60-corvane-uinput.rules"));
    auto o = options();
    o.packagedUinputRule = rule;
    startServer(o);
    EXPECT_FALSE(server->setup().facts().packagedRule);
    QCoro::waitFor(server->stop());
    QFile file(rule);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QCoro::waitFor(server->start());
    EXPECT_TRUE(server->setup().facts().packagedRule);
}

TEST_F(WsServerTest, StartWhileStartingDoesNothing)
{
    auto o = options();
    {
        QTcpServer probe; // a port known before the start, for the rule to name
        ASSERT_TRUE(probe.listen(QHostAddress::AnyIPv4, 0));
        o.port = probe.serverPort();
    }
    system.answer(QStringLiteral("netsh-show.out"),
                  "Rule Name: Corvane Server\r\nLocalPort: " + QByteArray::number(o.port) + "\r\n");
    server = std::make_unique<WsServer>(keyMapping, o);
    QSignalSpy changed(&server->setup(), &SetupView::changed);
    auto first = server->start();
    auto second = server->start();
    QCoro::waitFor(second);
    QCoro::waitFor(first);
    EXPECT_TRUE(server->running());
    EXPECT_EQ(changed.count(), 2); // beacon started, then running: once each
    EXPECT_EQ(server->setup().firewallStatus(), FirewallStatus::ok);
    EXPECT_EQ(system.calls().size(), 1u); // one firewall check, not two
}

TEST_F(WsServerTest, StartDuringAStopBeginsOnceTheStopHasFinished)
{
    SimTrace trace;
    auto o = options();
    {
        QTcpServer probe; // a fixed port, so that a listener left open would collide
        ASSERT_TRUE(probe.listen(QHostAddress::AnyIPv4, 0));
        o.port = probe.serverPort();
    }
    startServer(o);
    auto phone = connectPhone();
    auto stopping = server->stop(); // waits for the phone to close
    auto starting = server->start();
    QCoro::waitFor(stopping);
    QCoro::waitFor(starting);
    EXPECT_TRUE(server->running()) << server->setup().startError().toStdString();
    EXPECT_TRUE(server->setup().startError().isEmpty());
    EXPECT_EQ(server->setup().port(), o.port);
    QCoro::waitFor(server->stop());
    // Every bus client that was opened was closed again: none leaked by the overlap.
    EXPECT_EQ(trace.calls("vigem_alloc").size(), trace.calls("vigem_free").size());
    EXPECT_EQ(trace.calls("vigem_alloc").size(), 2u);
}

// A start waiting for a stop ends with the server: disposed or destroyed, it is woken and
// gives up rather than waiting on for a stop that will never finish.
TEST_F(WsServerTest, StartWaitingForAStopEndsWhenTheServerGoes)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "disposed");
        auto o = options();
        o.closeWait = std::chrono::seconds(60); // the phone never answers: the stop would wait that long
        startServer(o);
        RawClient silent;
        ASSERT_TRUE(silent.handshake(server->setup().port()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 3000));
        auto stopping = server->stop();
        auto starting = server->start();
        EXPECT_FALSE(starting.isReady());
        if (destroy)
            server.reset();
        else
            server->dispose();
        EXPECT_TRUE(QTest::qWaitFor([&] { return starting.isReady(); }, 3000));
        EXPECT_TRUE(!server || !server->running());
        server.reset(); // the closing phone goes with it, and the stop ends
        EXPECT_TRUE(QTest::qWaitFor([&] { return stopping.isReady(); }, 3000));
    }
}

// Each pong gives the player its link and tells the phone {"type":"link","ms":N}; a phone
// that leaves a ping unanswered shows "no answer" until it is let go.
TEST_F(WsServerTest, PongsGiveEachPlayerItsLinkAndTellThePhone)
{
    auto o = options();
    o.pingInterval = std::chrono::milliseconds(100);
    o.silenceLimit = std::chrono::milliseconds(2000);
    startServer(o);
    auto phone = connectPhone(); // answers pings by itself
    std::optional<int> told;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const QString &m : phone->received) {
            const auto message = nlohmann::json::parse(m.toStdString(), nullptr, false);
            if (message.is_object() && message.value("type", "") == "link" && message.size() == 2)
                told = message.at("ms").get<int>();
        }
        return told.has_value();
    }, 3000));
    EXPECT_GE(*told, 1);
    const PlayerLink link = server->players().list()[0]->link();
    ASSERT_TRUE(link.ms.has_value());
    EXPECT_NE(link.band, LinkBand::unknown);
    EXPECT_NE(link.band, LinkBand::noAnswer);
    EXPECT_EQ(phone->numbers(), std::vector<int>{1}); // the player number is still told as before

    RawClient silent; // never answers a ping
    ASSERT_TRUE(silent.handshake(server->setup().port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 2; }, 3000));
    const PlayerPtr quiet = server->players().list()[1];
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet->link().band == LinkBand::noAnswer; }, 3000));
    EXPECT_EQ(linkText(quiet->link()), QStringLiteral("no answer"));
    EXPECT_EQ(server->players().list().size(), 2u); // not let go yet
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 5000));
}

// Turned away for want of a slot: the upgrade (503), and the page's status question
// while full (the page then waits instead of trying), each say so once.
TEST_F(WsServerTest, PhonesTurnedAwayForWantOfASlotAreSaid)
{
    startServer();
    QSignalSpy refused(&server->players(), &PlayersView::phoneRefused);
    const QByteArray status = "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    EXPECT_TRUE(rawExchange(server->setup().port(), status).startsWith("HTTP/1.1 200"));
    std::vector<std::unique_ptr<Phone>> phones;
    for (int i = 0; i < 4; ++i)
        phones.push_back(connectPhone());
    EXPECT_EQ(refused.count(), 0); // room until now
    EXPECT_TRUE(rawExchange(server->setup().port(), status).contains("\"players\":4"));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_TRUE(rawExchange(server->setup().port(), upgradeRequest).startsWith("HTTP/1.1 503"));
    EXPECT_EQ(refused.count(), 2);
}

// Each view tells of its own area, so that a page redraws for what it shows and not for
// every change of the server.
TEST_F(WsServerTest, EachViewTellsOfItsOwnArea)
{
    startServer();
    QSignalSpy players(&server->players(), &PlayersView::changed);
    QSignalSpy admission(&server->admission(), &AdmissionView::changed);
    QSignalSpy setup(&server->setup(), &SetupView::changed);
    QSignalSpy pad(&server->onscreenPad(), &OnscreenPadView::changed);
    struct Told {
        bool players, admission, setup, pad;
        bool operator==(const Told &) const = default;
    };
    // Which views spoke since the last look; the phone's round trip is the marker that
    // whatever the step set off has been told.
    const auto told = [&](Phone &marker) {
        EXPECT_TRUE(marker.roundTrip());
        const Told t{!players.isEmpty(), !admission.isEmpty(), !setup.isEmpty(), !pad.isEmpty()};
        players.clear();
        admission.clear();
        setup.clear();
        pad.clear();
        return t;
    };

    // A phone let in is remembered; its virtual controller is one fewer for the on-screen pad.
    auto phone = connectPhone();
    EXPECT_EQ(told(*phone), (Told{true, true, false, true})) << "a player joined";
    const QString trustId = server->players().list().at(0)->trustId();
    ASSERT_FALSE(trustId.isEmpty());
    server->players().names().setName(trustId, QStringLiteral("Anna’s phone"));
    EXPECT_EQ(told(*phone), (Told{true, true, false, false})) << "a name, shown with players and remembered phones";
    server->admission().renewPairingKey();
    EXPECT_EQ(told(*phone), (Told{false, true, false, false})) << "a new pairing key";
    auto second = connectPhone();
    (void)told(*second);
    phone.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 5000));
    EXPECT_EQ(told(*second), (Told{true, false, false, true})) << "a player left";

    QCoro::waitFor(server->stop());
    EXPECT_TRUE(players.count() && setup.count() && pad.count()) << "a stop";
    players.clear();
    setup.clear();
    pad.clear();
    admission.clear();
    server->setup().setPort(server->setup().requestedPort() + 1);
    EXPECT_EQ(setup.count(), 1);
    EXPECT_TRUE(players.isEmpty() && admission.isEmpty() && pad.isEmpty()) << "a port chosen";
}
