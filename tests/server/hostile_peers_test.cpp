// Phones that vanish, flood or misbehave: each is let go or ignored, and the others keep
// playing.
#include "raw_client.h"
#include "server_fixture.h"
#include "sim_trace.h"

#include "key_catalogue.h"

#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace corvane;
using namespace corvane::test;

namespace {

struct HostilePeers : MappedServerFixture {
    bool keyboardHoldsAnything() const
    {
        std::set<int> held;
        for (const auto &call : trace.sendInputRecords())
            for (const auto &r : call)
                if (r[0] == 1) {
                    const int scan = r[10] | (r[11] << 8);
                    if (r[12] & 0x2)
                        held.erase(scan);
                    else
                        held.insert(scan);
                }
        return !held.empty();
    }
    static QByteArray stateFrame(const CorvaneState &state)
    {
        return clientFrame(opcode::text, QByteArray::fromStdString(state.toJson()));
    }
};

CorvaneState pressA()
{
    CorvaneState s;
    s.a = true;
    return s;
}

} // namespace

TEST_F(HostilePeers, ASilentPhoneIsLetGoAndAQuietOneThatAnswersPingsStays)
{
    auto o = options();
    // Long beside the pings (100 ms), so that a loaded machine stalling the loop does not
    // make the quiet phone look silent.
    o.silenceLimit = std::chrono::milliseconds(1500);
    startServer(o);
    auto quiet = connectPhone(); // a real client: answers pings by itself
    RawClient frozen;            // answers nothing once it has pressed A
    ASSERT_TRUE(frozen.handshake(server->setup().port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 2; }, 3000));
    frozen.send(stateFrame(pressA()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboardHoldsAnything(); }, 3000));

    EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 6000));
    EXPECT_FALSE(keyboardHoldsAnything());
    EXPECT_EQ(trace.calls("vigem_target_remove").size(), 1u);
    // Well past the limit: the quiet phone has answered more pings than fit into it.
    const int links = quiet->links();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet->links() >= links + 20; }, 10000)); // 20 × 100 ms > 1.5 s
    EXPECT_EQ(server->players().list().size(), 1u);
    EXPECT_EQ(quiet->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(HostilePeers, MessagesThatCannotBeStatesAreDroppedUnparsed)
{
    startServer();
    RawClient raw;
    ASSERT_TRUE(raw.handshake(server->setup().port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 3000));
    const std::string a = R"("a":true)";
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"nested deeper than any message", "{" + a + R"(,"x":)" + std::string(50, '[') + std::string(50, ']') + "}"},
        {"far larger than any message", "{" + a + std::string(9000, ' ') + "}"},
    };
    CorvaneState pressB;
    pressB.b = true; // a pad button bound to no key
    for (const auto &c : cases) {
        trace.clear();
        raw.send(clientFrame(opcode::text, QByteArray::fromStdString(c.text)));
        raw.send(stateFrame(pressB)); // then a plain state, taken after it
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState() == pressB; }, 3000)) << c.what;
        // A was never pressed: no key and no report with it.
        EXPECT_TRUE(trace.sendInputRecords().empty()) << c.what;
        for (const auto &report : trace.reports())
            EXPECT_EQ(report[1] & 0x10, 0) << c.what; // A: bit 0x1000 of the buttons word
        raw.send(stateFrame(CorvaneState{}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState() == CorvaneState{}; }, 3000)) << c.what;
    }
    // The connection stays, and a real message still counts.
    raw.send(stateFrame(pressA()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState() == pressA(); }, 3000));
}

TEST_F(HostilePeers, AMessageInEndlessFragmentsEndsThatPhoneOnly)
{
    startServer();
    auto other = connectPhone();
    RawClient raw;
    ASSERT_TRUE(raw.handshake(server->setup().port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 2; }, 3000));
    const QByteArray text = QByteArray::fromStdString(pressA().toJson());
    QByteArray fragments = clientFrame(opcode::text, text.left(1), false);
    for (qsizetype i = 1; i + 1 < text.size(); ++i)
        fragments += clientFrame(opcode::continuation, text.mid(i, 1), false);
    fragments += clientFrame(opcode::continuation, text.right(1), true);
    raw.send(fragments);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return raw.closeCode().has_value() || raw.closed(); }, 3000));
    EXPECT_EQ(raw.closeCode().value_or(1008), 1008);
    EXPECT_NE(server->onscreenPad().lastState(), pressA());
    EXPECT_EQ(other->socket.state(), QAbstractSocket::ConnectedState);
}

// A client that breaks the framing rules is closed with the code that names the break,
// the connection ends, and what it held is let go; a clean close is answered in kind.
TEST_F(HostilePeers, ProtocolBreaksAreClosedWithTheirCodeAndLetGoOfWhatThePhoneHeld)
{
    startServer();
    const QByteArray bigHeader = [] {
        QByteArray header("\x81\xff", 2); // masked text, 64-bit length: 70 000 bytes
        header.append(QByteArray(5, '\0')).append(char(0x01)).append(char(0x11)).append(char(0x70)).append("abcd", 4);
        return header;
    }();
    const struct {
        const char *what;
        QByteArray bytes;
        int code;
    } cases[] = {
        {"unmasked frame", clientFrame(opcode::text, "{}", true, false), 1002},
        {"reserved bit", clientFrame(0x40 | opcode::text, "{}"), 1002},
        {"unknown opcode", clientFrame(0x3, "{}"), 1002},
        {"continuation with no message", clientFrame(opcode::continuation, "{}"), 1002},
        {"ping longer than 125 bytes", clientFrame(opcode::ping, QByteArray(126, 'p')), 1002},
        {"fragmented ping", clientFrame(opcode::ping, "p", false), 1002},
        {"close code no client may send", clientFrame(opcode::close, QByteArray("\x03\xed", 2)), 1002},
        {"text that is not UTF-8", clientFrame(opcode::text, "{\"a\":\xff}"), 1007},
        {"message over 64 KiB, refused on its header", bigHeader, 1009},
        {"clean close", clientFrame(opcode::close, QByteArray("\x03\xe8", 2)), 1000},
    };
    for (const auto &c : cases) {
        RawClient raw;
        ASSERT_TRUE(raw.handshake(server->setup().port())) << c.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 3000)) << c.what;
        raw.send(stateFrame(pressA()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return keyboardHoldsAnything(); }, 3000)) << c.what;

        raw.send(c.bytes);
        EXPECT_TRUE(QTest::qWaitFor([&] { return raw.closeCode().has_value() && raw.closed(); }, 3000)) << c.what;
        EXPECT_EQ(raw.closeCode(), c.code) << c.what;
        EXPECT_TRUE(server->players().list().empty()) << c.what;
        EXPECT_FALSE(keyboardHoldsAnything()) << c.what;
    }
}

TEST_F(HostilePeers, UnansweredPongsDoNotPileUpWithoutLimit)
{
    auto o = options();
    o.maxQueuedBytes = 64 * 1024;
    startServer(o);
    RawClient flood;
    // Small windows, so that the system's buffers fill soon.
    flood.socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    ASSERT_TRUE(flood.handshake(server->setup().port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 3000));
    const QByteArray ping = clientFrame(opcode::ping, QByteArray(125, 'p'));
    QByteArray batch;
    for (int i = 0; i < 1000; ++i)
        batch += ping;
    // It never reads; each ping asks for a pong of the same size.
    bool gone = false;
    for (int round = 0; round < 200 && !gone; ++round) {
        flood.socket.write(batch);
        QTest::qWait(5);
        gone = server->players().list().empty();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().list().empty(); }, 3000));
}

TEST_F(HostilePeers, BadHandshakesGet400AtOnce)
{
    startServer();
    const QByteArray lines = "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    const QByteArray key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    const QByteArray version = "Sec-WebSocket-Version: 13\r\n";
    const QByteArray host = "Host: 127.0.0.1\r\n";
    const struct {
        const char *what;
        QByteArray request;
    } cases[] = {
        {"no key", lines + host + version + "\r\n"},
        {"no version", lines + host + key + "\r\n"},
        {"key not 16 bytes", lines + host + version + "Sec-WebSocket-Key: abc\r\n\r\n"},
        {"no host", lines + key + version + "\r\n"},
        {"bare line feeds", "GET / HTTP/1.1\nHost: 127.0.0.1\nUpgrade: websocket\nConnection: Upgrade\n\n"},
    };
    for (const auto &c : cases) {
        // A head that times out is dropped without an answer, so a 400 means it was
        // answered as soon as it was seen.
        const QByteArray answer = answerHead(server->setup().port(), c.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 ")) << c.what << ": " << answer.left(30).toStdString();
    }
    EXPECT_TRUE(server->players().list().empty());
}

#ifndef _WIN32
// The descriptor table is a POSIX limit: Windows has no such table.
TEST_F(HostilePeers, OutOfDescriptorsPausesAcceptingAndResumes)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer runtimes open descriptors of their own (and misreport when none is
    // left), so an exhausted table says nothing about the server there.
    GTEST_SKIP() << "not meaningful under the sanitizers";
#endif
    startServer();
    auto playing = connectPhone();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int open = 0;
    for (int fd = 0; fd < 4096; ++fd)
        open += fcntl(fd, F_GETFD) != -1;
    rlimit low = saved;
    low.rlim_cur = rlim_t(open + 32);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler; // every descriptor taken but one, for the next phone
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        filler.push_back(fd);
    ASSERT_FALSE(filler.empty());
    ::close(filler.back());
    filler.pop_back();

    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, server->setup().port());
    const bool connected = late.waitForConnected(3000); // the system's backlog takes it
    late.write(upgradeRequest);
    late.flush();
    // The one descriptor left went to the late phone's own socket (this process): none is
    // left for the server to accept it with, and it does not get in meanwhile.
    const int probe = ::open("/dev/null", O_RDONLY);
    const int probeError = errno;
    const bool keptOut = !QTest::qWaitFor([&] { return server->players().list().size() == 2; }, 200);
    if (probe >= 0)
        ::close(probe);
    for (int fd : filler)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(probe < 0 && probeError == EMFILE) << "the descriptor table was not full";
    EXPECT_TRUE(keptOut);

    EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 2; }, 3000));
    EXPECT_EQ(playing->socket.state(), QAbstractSocket::ConnectedState);
}
#endif

// Stop lets go of every key, mouse button and pad before it waits for any phone to
// answer its close, however long a phone that has dropped off the network keeps it
// waiting.
TEST_F(HostilePeers, StopReleasesEverythingBeforeClosingThePhones)
{
    auto o = options();
    o.closeWait = std::chrono::seconds(1); // what the phone that never answers keeps stop waiting
    startServer(o);
    keyMapping.bind(PadInput::b, keysById("c"));
    auto phone = connectPhone();
    CorvaneState a;
    a.a = true;
    phone->send(a);
    RawClient gone; // never answers the close
    ASSERT_TRUE(gone.handshake(server->setup().port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 2; }, 3000));
    gone.send(clientFrame(opcode::text, R"({"b":true})"));
    gone.send(clientFrame(opcode::text, R"({"type":"mouse","ld":true})"));
    server->onscreenPad().apply(pressA());
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboardHoldsAnything() && trace.calls("SendInput").size() >= 3; }, 3000));
    const std::size_t padsBefore = trace.calls("vigem_target_add").size();

    auto stopping = server->stop(); // runs up to its first wait
    EXPECT_FALSE(keyboardHoldsAnything());
    EXPECT_EQ(trace.calls("vigem_target_remove").size(), padsBefore); // both phones' and the test pad
    bool leftUp = false;
    for (const auto &call : trace.sendInputRecords())
        for (const auto &r : call)
            leftUp = leftUp || (r[0] == 0 && (r[20] & 0x04)); // MOUSEEVENTF_LEFTUP
    EXPECT_TRUE(leftUp);
    EXPECT_FALSE(server->running());
    QCoro::waitFor(std::move(stopping));
    EXPECT_TRUE(gone.closed() || gone.closeCode() == 1001);
}

// Connections that send half a head and then nothing are held to a few per address and
// a bound in all: the oldest make room, and a phone still gets in.
TEST_F(HostilePeers, HalfOpenConnectionsCannotKeepAPhoneOut)
{
    auto o = options();
    o.requestHeadTimeout = std::chrono::seconds(30); // they would stay that long
    o.maxUnsettled = 8;
    o.maxUnsettledPerAddress = 4;
    startServer(o);
    std::vector<std::unique_ptr<QTcpSocket>> holders;
    for (int i = 0; i < 20; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % 4)), 0);
        socket->connectToHost(QHostAddress::LocalHost, server->setup().port());
        ASSERT_TRUE(socket->waitForConnected(3000));
        socket->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        socket->flush();
        holders.push_back(std::move(socket));
    }
    // The server keeps eight of them and drops the rest, oldest first.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::count_if(holders.begin(), holders.end(), [](const auto &s) {
                       return s->state() == QAbstractSocket::UnconnectedState;
                   }) == 12;
        },
        5000));
    EXPECT_EQ(holders.back()->state(), QAbstractSocket::ConnectedState);
    auto phone = connectPhone();
    EXPECT_EQ(server->players().list().size(), 1u);
}
