// The corvane program in headless mode, run as a user would run it.
#include "corvane_test_paths.h"
#include "headless.h"
#include "raw_client.h"
#include "server_fixture.h"
#include "sim_trace.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>

#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {
struct HeadlessTest : ::testing::Test {
    QTemporaryDir config;
    QUdpSocket beacon;
    QProcess program;
    QByteArray out;

    void run(const QStringList &extra)
    {
        ASSERT_TRUE(beacon.bind(QHostAddress::LocalHost, 0));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_SIMULATE"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path()); // settings of its own
        program.setProcessEnvironment(env);
        QObject::connect(&program, &QProcess::readyReadStandardOutput, [this] { out += program.readAllStandardOutput(); });
        program.start(QString::fromUtf8(test::paths::program),
                      QStringList{QStringLiteral("--headless"), QStringLiteral("--beacon-to"),
                                  QStringLiteral("127.0.0.1:%1").arg(beacon.localPort())}
                          + extra);
        ASSERT_TRUE(program.waitForStarted(5000));
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    }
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
    const QStringList errors = QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_EQ(errors[0], QStringLiteral("corvane: cannot start: port %1 is already in use.").arg(occupier.serverPort()));
}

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

    // Connections that send nothing hold a descriptor each until their head times out.
    std::vector<std::unique_ptr<QTcpSocket>> holders;
    for (int i = 0; i < 90; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(500))
            break; // the system's backlog is full too
        holders.push_back(std::move(socket));
    }
    QTest::qWait(300); // the server's accept fails meanwhile
    holders.clear();   // descriptors free up again

    RawClient phone;
    EXPECT_TRUE(phone.handshake(port)) << phone.received.toStdString();
}

// The headless runner prints a player's link when its band changes: at the first
// answer, and when a phone leaves a ping unanswered.
using HeadlessRunnerTest = ServerFixture;

TEST_F(HeadlessRunnerTest, PrintsAPlayersLinkWhenItChangesBand)
{
    auto o = options();
    o.pingInterval = std::chrono::milliseconds(100);
    o.silenceLimit = std::chrono::milliseconds(1000);
    server = std::make_unique<WsServer>(keyMapping, o);
    QTemporaryFile printed;
    ASSERT_TRUE(printed.open());
    FILE *out = fdopen(dup(printed.handle()), "w");
    ASSERT_NE(out, nullptr);
    HeadlessRunner runner(*server, out, out);
    ASSERT_TRUE(QCoro::waitFor(runner.begin()));
    const auto lines = [&] {
        QFile f(printed.fileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    Phone phone;
    ASSERT_TRUE(phone.open(server->port()));
    const QRegularExpression good(QStringLiteral("Player 1 link: (good|fair|poor) \\(\\d+ ms\\)\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return good.match(lines()).hasMatch(); }, 5000)) << lines().toStdString();
    RawClient silent;
    ASSERT_TRUE(silent.handshake(server->port()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines().contains(QStringLiteral("Player 2 link: no answer\n")); }, 5000))
        << lines().toStdString();
    // Once per change of band, not once per unanswered ping: by the time it is let go,
    // some ten pings went unanswered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines().contains(QStringLiteral("Player 2 left")); }, 5000));
    EXPECT_EQ(lines().count(QStringLiteral("Player 2 link:")), 1);
    QCoro::waitFor(runner.end());
    std::fclose(out);
}
