// The corvane program in headless mode, run as a user would run it.
#include "headless.h"
#include "headless_program.h"
#include "page_proof.h"
#include "raw_client.h"
#include "server_fixture.h"
#include "sim_trace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace corvane;
using namespace corvane::test;

namespace {
struct HeadlessTest : ::testing::Test {
    HeadlessProgram headless; // simulated bus and SendInput
    QTemporaryDir &config = headless.config;
    QUdpSocket &beacon = headless.beacon;
    QProcess &program = headless.process;
    QByteArray &out = headless.out;

    void run(const QStringList &extra) { ASSERT_TRUE(headless.start(extra)); }
};
} // namespace

TEST_F(HeadlessTest, ShowsTheAddressAndPlayersAndStopsCleanlyOnSigterm)
{
    SimTrace trace; // inherited by the program
    run({QStringLiteral("--port"), QStringLiteral("0")});
    const QRegularExpression address(QStringLiteral("Pairing address: (\\S+):(\\d+)\n"));
    QRegularExpressionMatch match;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (match = address.match(QString::fromUtf8(out))).hasMatch(); }, 10000))
        << out.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.contains("Press Ctrl+C to stop."); }, 5000));
    EXPECT_TRUE(out.contains("\xe2\x96\x88")); // the QR code's blocks
    EXPECT_TRUE(QTest::qWaitFor([&] { return beacon.hasPendingDatagrams(); }, 3000));
#ifdef Q_OS_LINUX
    {
        // Handed over to the lean program: none of the window's libraries are loaded.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        EXPECT_TRUE(mapped.contains("libQt6Network")); // the file was read in full
        EXPECT_FALSE(mapped.contains("libQt6Widgets"));
        EXPECT_FALSE(mapped.contains("libQt6Gui"));
    }
#endif

    Phone phone;
    ASSERT_TRUE(phone.open(quint16(match.captured(2).toUInt())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out.contains("Player 1 joined from 127.0.0.1 (virtual controller)\n"); }, 5000))
        << out.toStdString();
    phone.socket.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return out.contains("Player 1 left (127.0.0.1)\n"); }, 5000)) << out.toStdString();

    Phone stays;
    ASSERT_TRUE(stays.open(quint16(match.captured(2).toUInt())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace.calls("vigem_target_add").size() == 2; }, 5000));
    program.terminate(); // SIGTERM
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(trace.calls("vigem_target_remove").size(), 2u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stays.closedByServer(); }, 3000));
}

TEST_F(HeadlessTest, PortInUseGivesOneClearLineAndExitCodeOne)
{
    QTcpServer occupier;
    ASSERT_TRUE(occupier.listen(QHostAddress::AnyIPv4, 0));
    run({QStringLiteral("--port"), QString::number(occupier.serverPort())});
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitCode(), 1);
    const QStringList errors = QString::fromUtf8(program.readAllStandardError().replace("\r\n", "\n")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_EQ(errors[0], QStringLiteral("corvane: cannot start: port %1 is already in use.").arg(occupier.serverPort()));
}

#ifndef _WIN32
// The descriptor table is a POSIX limit: Windows has no such table.
TEST_F(HeadlessTest, RunningOutOfDescriptorsOnlyPausesAccepting)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer runtimes open descriptors of their own (and misreport when none is
    // left), so an exhausted table says nothing about the server there.
    GTEST_SKIP() << "not meaningful under the sanitizers";
#endif
    // A small descriptor table, so that a few dozen connections exhaust it.
    program.setChildProcessModifier([] {
        rlimit limit{40, 40};
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    run({QStringLiteral("--port"), QStringLiteral("0")});
    const QRegularExpression address(QStringLiteral("Pairing address: \\S+:(\\d+)\n"));
    QRegularExpressionMatch match;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (match = address.match(QString::fromUtf8(out))).hasMatch(); }, 10000))
        << out.toStdString();
    const quint16 port = quint16(match.captured(1).toUInt());

    // Connections that send nothing hold a descriptor each until their head times out (or
    // the server's bound on them makes room).
    std::vector<std::unique_ptr<QTcpSocket>> holders;
    for (int i = 0; i < 90; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        // From several addresses: the server holds only so many from one.
        socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % 6)), 0);
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(500))
            break; // the system's backlog is full too
        holders.push_back(std::move(socket));
    }
    // The program's table is full, so its accepts fail meanwhile.
    const auto descriptors = [&] {
        return QDir(QStringLiteral("/proc/%1/fd").arg(program.processId()))
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
            .size();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return descriptors() >= 40; }, 5000))
        << descriptors() << " descriptors open of 40, with " << holders.size() << " connections waiting";
    holders.clear(); // descriptors free up again

    RawClient phone;
    EXPECT_TRUE(phone.handshake(port)) << phone.received.toStdString();
}
#endif

// The headless runner prints a player's link when its band changes: at the first
// answer, and when a phone leaves a ping unanswered.
using HeadlessRunnerTest = ServerFixture;

// A headless runner whose lines go to a file the test reads back; ended when it goes.
class Printed {
public:
    explicit Printed(WsServer &server)
    {
        if (m_file.open())
            m_out = fdopen(dup(m_file.handle()), "w");
        if (m_out) {
            m_runner = std::make_unique<HeadlessRunner>(server, m_out, m_out);
            m_begun = QCoro::waitFor(m_runner->begin());
        }
    }
    ~Printed()
    {
        if (m_runner)
            QCoro::waitFor(m_runner->end());
        m_runner.reset();
        if (m_out)
            std::fclose(m_out);
    }
    bool begun() const { return m_begun; }
    HeadlessRunner &runner() { return *m_runner; }
    QString lines() const
    {
        QFile f(m_file.fileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryFile m_file;
    FILE *m_out = nullptr;
    std::unique_ptr<HeadlessRunner> m_runner;
    bool m_begun = false;
};

TEST_F(HeadlessRunnerTest, PrintsAPlayersLinkWhenItChangesBand)
{
    auto o = options();
    o.pingInterval = std::chrono::milliseconds(100);
    o.silenceLimit = std::chrono::milliseconds(1000);
    server = std::make_unique<WsServer>(keyMapping, o);
    Printed printed(*server);
    ASSERT_TRUE(printed.begun());
    const auto lines = [&] { return printed.lines(); };
    Phone phone;
    ASSERT_TRUE(phone.open(server->setup().port()));
    const QRegularExpression good(QStringLiteral("Player 1 link: (good|fair|poor) \\(\\d+ ms\\)\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return good.match(lines()).hasMatch(); }, 5000)) << lines().toStdString();
    RawClient silent;
    ASSERT_TRUE(silent.handshake(server->setup().port()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines().contains(QStringLiteral("Player 2 link: no answer\n")); }, 5000))
        << lines().toStdString();
    // Once per change of band, not once per unanswered ping: by the time it is let go,
    // some ten pings went unanswered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines().contains(QStringLiteral("Player 2 left")); }, 5000));
    EXPECT_EQ(lines().count(QStringLiteral("Player 2 link:")), 1);
}

// A phone asked about can be pushed out of its place by strangers from other addresses
// at the moment the owner answers it: the answer is not taken for the phone asked about
// next.
TEST_F(HeadlessRunnerTest, AnAnswerIsNotTakenForTheNextPhoneWhenTheOneAskedAboutLeft)
{
    auto o = options();
    o.approval = Approval::ask;
    o.maxWaiting = 2;
    server = std::make_unique<WsServer>(keyMapping, o);
    Printed printed(*server);
    ASSERT_TRUE(printed.begun());
    HeadlessRunner &runner = printed.runner();
    const auto lines = [&] { return printed.lines(); };
    const auto asked = [&](const char *address) {
        return QTest::qWaitFor(
            [&] { return lines().contains(QStringLiteral("The phone at %1 (Corvane app) wants to join.").arg(address)); },
            3000);
    };
    RawClient friendly;
    ASSERT_TRUE(friendly.handshake(server->setup().port(), upgradeRequest, QHostAddress(QStringLiteral("127.0.0.2"))));
    ASSERT_TRUE(asked("127.0.0.2"));
    // Two more addresses: all places are taken, and the friend's, the oldest, gives way.
    RawClient pushers[2];
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(pushers[i].handshake(server->setup().port(), upgradeRequest,
                                         QHostAddress(QStringLiteral("127.0.0.%1").arg(3 + i))));
    ASSERT_TRUE(asked("127.0.0.3"));
    runner.answer("y"); // meant for the friend
    EXPECT_TRUE(lines().contains(QStringLiteral("answer again")));
    EXPECT_TRUE(server->players().list().empty());
    EXPECT_EQ(server->admission().waitingPhones().size(), 2u);

    // Once the question has stood a moment, an answer is the owner's answer to it.
    QTest::qWait(1100);
    runner.answer("n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pushers[0].closeCode() == 1008; }, 3000));
}

#ifndef _WIN32
TEST_F(HeadlessTest, RaisesItsDescriptorLimitToTheHardLimit)
{
    program.setChildProcessModifier([] {
        rlimit limit{64, 4096};
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    run({QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.contains("Press Ctrl+C to stop."); }, 10000)) << out.toStdString();
    QFile limits(QStringLiteral("/proc/%1/limits").arg(program.processId()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QRegularExpression files(QStringLiteral("Max open files\\s+(\\d+)\\s+(\\d+)"));
    const QRegularExpressionMatch match = files.match(QString::fromUtf8(limits.readAll()));
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(match.captured(1), QStringLiteral("4096"));
    EXPECT_EQ(match.captured(2), QStringLiteral("4096"));
}
#endif

// --ask: each waiting phone is one question on standard output, answered with y or n on
// standard input, whether that is a pipe or a terminal; the printed browser address
// pairs by itself.
TEST_F(HeadlessTest, AskQuestionsAreAnsweredOnStandardInputFromAPipeOrATerminal)
{
    QByteArray lastKey;
#ifdef _WIN32
    // A console is not typed into from another program: the pipe only.
    for (const bool terminal : {false}) {
#else
    for (const bool terminal : {false, true}) {
#endif
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
        out.clear();
        QFile::remove(config.filePath(QStringLiteral("Corvane/Corvane Server.conf"))); // nobody remembered
#ifndef _WIN32
        int master = -1;
        std::string slave;
        if (terminal) {
            master = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(master, 0);
            ASSERT_EQ(grantpt(master), 0);
            ASSERT_EQ(unlockpt(master), 0);
            slave = ptsname(master);
            program.setChildProcessModifier([&slave] {
                const int fd = ::open(slave.c_str(), O_RDWR);
                if (fd >= 0)
                    ::dup2(fd, STDIN_FILENO);
            });
        } else {
            program.setChildProcessModifier({});
        }
#endif
        const auto type = [&](const QByteArray &text) {
#ifndef _WIN32
            if (terminal) {
                ASSERT_EQ(::write(master, text.constData(), size_t(text.size())), text.size());
                return;
            }
#endif
            program.write(text);
        };
        if (beacon.state() == QAbstractSocket::BoundState)
            beacon.close();
        run({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ask")});
        const QRegularExpression browser(QStringLiteral("Browser address: http://\\S+:(\\d+)/#pair=([A-Za-z0-9_-]{22})\n"));
        QRegularExpressionMatch match;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (match = browser.match(QString::fromUtf8(out))).hasMatch(); }, 10000))
            << out.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return out.contains("Press Ctrl+C to stop."); }, 5000));
        const quint16 port = quint16(match.captured(1).toUInt());
        const QByteArray key = match.captured(2).toLatin1();
        const QByteArray question = "The phone at 127.0.0.1 (Corvane app) wants to join. Allow it? [y/n]\n";

        RawClient allowed;
        ASSERT_TRUE(allowed.handshake(port));
        ASSERT_TRUE(QTest::qWaitFor([&] { return out.contains(question); }, 5000)) << out.toStdString();
        type("maybe\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return out.contains("Please answer y or n.\n"); }, 5000));
        type("y\n");
        EXPECT_TRUE(QTest::qWaitFor([&] { return out.contains("Player 1 joined from 127.0.0.1"); }, 5000))
            << out.toStdString();

        // Remembered now; so a second app phone comes from another address.
        RawClient denied;
        ASSERT_TRUE(denied.handshake(port, upgradeRequest, QHostAddress(QStringLiteral("127.0.0.2"))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return out.contains("The phone at 127.0.0.2 (Corvane app) wants to join."); }, 5000));
        type("n\n");
        EXPECT_TRUE(QTest::qWaitFor([&] { return denied.closeCode() == 1008; }, 5000));
        // The line and the close travel apart (a pipe, a socket): either may come first.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return out.contains("Denied: the phone at 127.0.0.2 (Corvane app) is turned away.\n"); }, 5000))
            << out.toStdString();

        // The printed browser address: its page joins without a question.
        const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
        RawClient page;
        ASSERT_TRUE(page.handshake(port, upgradeWith(host, "http://" + host), QHostAddress(QStringLiteral("127.0.0.3"))));
        page.send(clientFrame(opcode::text, helloText("DDDDDDDDDDDDDDDDDDDDDD", nonceOf(page), key)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return out.contains("Player 2 joined from 127.0.0.3"); }, 5000))
            << out.toStdString();
        EXPECT_EQ(out.count("wants to join"), 2);
#ifndef _WIN32
        if (master >= 0)
            ::close(master);
#endif
        lastKey = key;
    }

    // A new key on request: said, and the codes printed before no longer pair.
    program.kill();
    program.waitForFinished(3000);
    out.clear();
#ifndef _WIN32
    program.setChildProcessModifier({});
#endif
    if (beacon.state() == QAbstractSocket::BoundState)
        beacon.close();
    run({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ask"), QStringLiteral("--new-pairing-key")});
    const QRegularExpression browser(QStringLiteral("Browser address: http://\\S+:(\\d+)/#pair=([A-Za-z0-9_-]{22})\n"));
    QRegularExpressionMatch match;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (match = browser.match(QString::fromUtf8(out))).hasMatch(); }, 10000))
        << out.toStdString();
    EXPECT_TRUE(out.contains("A new pairing key was made: browser codes shown before no longer pair.\n"));
    EXPECT_NE(match.captured(2).toLatin1(), lastKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.contains("Press Ctrl+C to stop."); }, 5000));
    const quint16 port = quint16(match.captured(1).toUInt());
    const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
    RawClient oldCode;
    ASSERT_TRUE(oldCode.handshake(port, upgradeWith(host, "http://" + host), QHostAddress(QStringLiteral("127.0.0.4"))));
    oldCode.send(clientFrame(opcode::text, helloText("EEEEEEEEEEEEEEEEEEEEEE", nonceOf(oldCode), lastKey)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return oldCode.closeCode() == 1008; }, 5000));
}
