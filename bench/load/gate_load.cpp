// Load tool for the connection server's safety: starts `corvane --headless` with the
// stand-in bus and SendInput (trace on), on loopback, and measures
//
//   corvane_gate_load stop [--rounds N] [--program PATH]
//     four phones hold a mapped key and their pads, one of them a phone that has dropped
//     off the network (it never answers the close); then SIGTERM. Reports, from the
//     trace's steady-clock stamps, the time from the signal to the keys' release and to
//     the last pad's removal, and to the program's exit.
//
//   corvane_gate_load half-open [--sockets N] [--sources N] [--phones N] [--soft-limit N]
//                              [--program PATH]
//     N connections (default 2000) from eight loopback addresses (--sources) that send half a request
//     head and then nothing, reopened whenever the server drops one; meanwhile phones join
//     one after another. Reports how many joined and how long each took, from its
//     connect to its player number. The program starts with the descriptor limit a
//     desktop session usually gives (soft 1024, default), its hard limit left as it is.
//
// Linux only (signals, descriptor limits).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace corvane::bench {
extern const char *const programPath;
} // namespace corvane::bench

namespace {

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void raiseOwnLimit()
{
    rlimit own{};
    getrlimit(RLIMIT_NOFILE, &own);
    own.rlim_cur = own.rlim_max;
    setrlimit(RLIMIT_NOFILE, &own);
}

const QByteArray upgrade = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// A masked text frame (payloads under 126 bytes), as a phone sends it.
QByteArray textFrame(const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(0x81)).append(char(0x80 | payload.size()));
    const char key[4] = {9, 8, 7, 6};
    frame.append(key, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload[i] ^ key[i % 4]));
    return frame;
}

// The headless program with its own settings folder, trace and beacon socket.
struct Program {
    QTemporaryDir dir;
    QUdpSocket beacon;
    QProcess process;
    QByteArray out;
    quint16 port = 0;

    QString trace() const { return dir.filePath(QStringLiteral("trace.jsonl")); }

    bool start(const QString &path, rlim_t softLimit, bool keyboard)
    {
        if (keyboard) {
            QSettings settings(dir.filePath(QStringLiteral("Corvane/Corvane Server.conf")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("output_mode_v1"), QStringLiteral("both"));
        }
        beacon.bind(QHostAddress::LocalHost, 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_SIMULATE"), QStringLiteral("1"));
        env.insert(QStringLiteral("CORVANE_SIM_TRACE"), trace());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (softLimit > 0)
            process.setChildProcessModifier([softLimit] {
                rlimit limit{};
                getrlimit(RLIMIT_NOFILE, &limit);
                limit.rlim_cur = std::min(softLimit, limit.rlim_max);
                setrlimit(RLIMIT_NOFILE, &limit);
            });
        QObject::connect(&process, &QProcess::readyRead, [this] { out += process.readAll(); });
        process.start(path, {QStringLiteral("--headless"), QStringLiteral("--port"), QStringLiteral("0"),
                             QStringLiteral("--beacon-to"), QStringLiteral("127.0.0.1:%1").arg(beacon.localPort())});
        const QRegularExpression address(QStringLiteral("Pairing address: \\S+:(\\d+)\n"));
        QRegularExpressionMatch match;
        if (!QTest::qWaitFor([&] { return (match = address.match(QString::fromUtf8(out))).hasMatch(); }, 20000))
            return false;
        port = quint16(match.captured(1).toUInt());
        return QTest::qWaitFor([&] { return out.contains("Press Ctrl+C to stop."); }, 10000);
    }

    std::vector<nlohmann::json> calls() const
    {
        std::vector<nlohmann::json> list;
        QFile file(trace());
        if (!file.open(QIODevice::ReadOnly))
            return list;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                list.push_back(nlohmann::json::parse(line.toStdString(), nullptr, false));
        return list;
    }
};

// A phone that speaks by hand: handshake, one state, and then, if told so, nothing at
// all (it has dropped off the network: it never answers the server's close).
struct RawPhone {
    QTcpSocket socket;
    QByteArray received;

    bool join(quint16 port, int timeoutMs = 10000)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(timeoutMs))
            return false;
        socket.write(upgrade);
        return QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                return received.contains("\"type\":\"player\"");
            },
            timeoutMs);
    }
};

int runStop(const QString &path, int rounds)
{
    std::vector<double> release;
    std::vector<double> unplug;
    std::vector<double> exit;
    for (int round = 0; round < rounds; ++round) {
        Program program;
        if (!program.start(path, 0, true)) {
            std::fprintf(stderr, "the program did not start:\n%s\n", program.out.constData());
            return 1;
        }
        std::vector<std::unique_ptr<RawPhone>> phones;
        for (int i = 0; i < 4; ++i) {
            auto phone = std::make_unique<RawPhone>();
            if (!phone->join(program.port)) {
                std::fprintf(stderr, "phone %d did not join\n", i + 1);
                return 1;
            }
            phone->socket.write(textFrame(R"({"a":true})"));
            phones.push_back(std::move(phone));
        }
        // The key is down (space, bound to A) and every pad shows A.
        const bool held = QTest::qWaitFor(
            [&] {
                int reports = 0;
                for (const auto &call : program.calls())
                    reports += call.value("call", "") == "vigem_target_x360_update";
                return reports >= 4;
            },
            5000);
        if (!held) {
            std::fprintf(stderr, "the phones' input did not arrive\n");
            return 1;
        }
        // Three phones answer the close as phones do; the fourth has gone quiet.
        for (std::size_t i = 0; i + 1 < phones.size(); ++i)
            QObject::connect(&phones[i]->socket, &QTcpSocket::readyRead, &phones[i]->socket, [s = &phones[i]->socket] {
                if (s->readAll().contains('\x88'))
                    s->write(QByteArray("\x88\x82\0\0\0\0\x03\xe9", 8)); // close 1001, masked with zeros
            });
        const std::int64_t signalled = nowNs();
        ::kill(pid_t(program.process.processId()), SIGTERM);
        if (!program.process.waitForFinished(20000)) {
            std::fprintf(stderr, "the program did not stop\n");
            return 1;
        }
        const std::int64_t ended = nowNs();
        std::int64_t released = 0;
        std::int64_t lastUnplug = 0;
        for (const auto &call : program.calls()) {
            const std::int64_t t = call.value("t_ns", std::int64_t(0));
            if (t < signalled)
                continue;
            const std::string name = call.value("call", "");
            if (name == "vigem_target_remove")
                lastUnplug = std::max(lastUnplug, t);
            if (name == "SendInput" && !released)
                for (const auto &record : call["records"]) {
                    const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(record.get<std::string>()));
                    if (bytes.size() > 12 && bytes[0] == 1 && (bytes[12] & 0x2))
                        released = t;
                }
        }
        if (!released || !lastUnplug) {
            std::fprintf(stderr, "no release in the trace after the signal\n");
            return 1;
        }
        release.push_back(double(released - signalled) / 1e6);
        unplug.push_back(double(lastUnplug - signalled) / 1e6);
        exit.push_back(double(ended - signalled) / 1e6);
        std::printf("round %d: keys released %.2f ms, pads removed %.2f ms, exited %.1f ms after SIGTERM\n", round + 1,
                    release.back(), unplug.back(), exit.back());
    }
    std::printf("median over %d rounds: keys released %.2f ms (max %.2f), pads removed %.2f ms (max %.2f), "
                "exited %.1f ms\n",
                rounds, median(release), *std::max_element(release.begin(), release.end()), median(unplug),
                *std::max_element(unplug.begin(), unplug.end()), median(exit));
    return 0;
}

// The attacker, in a process of its own (so that its work costs the measured phones
// nothing on their side): holds `sockets` half-open connections from `sources` loopback
// addresses, reopening each the moment the server drops it; prints one line a second.
int runHolder(quint16 port, int sockets, int sources)
{
    raiseOwnLimit();
    long reopened = 0;
    std::vector<std::unique_ptr<QTcpSocket>> holders;
    auto open = [&](QTcpSocket &socket, int index) {
        socket.abort();
        socket.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + index % sources)), 0);
        socket.connectToHost(QHostAddress::LocalHost, port);
    };
    for (int i = 0; i < sockets; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket *s = socket.get();
        QObject::connect(s, &QTcpSocket::connected, s, [s] { s->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"); });
        QObject::connect(s, &QTcpSocket::disconnected, s, [&, s, i] {
            ++reopened;
            QTimer::singleShot(0, s, [&, s, i] { open(*s, i); });
        });
        open(*s, i);
        holders.push_back(std::move(socket));
    }
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        const long held = std::count_if(holders.begin(), holders.end(), [](const auto &h) {
            return h->state() == QAbstractSocket::ConnectedState;
        });
        std::printf("held %ld reopened %ld\n", held, reopened);
        std::fflush(stdout);
    });
    report.start(1000);
    return QCoreApplication::exec();
}

int runHalfOpen(const QString &path, int sockets, int sources, int phoneCount, rlim_t softLimit)
{
    Program program;
    if (!program.start(path, softLimit, false)) {
        std::fprintf(stderr, "the program did not start:\n%s\n", program.out.constData());
        return 1;
    }
    QProcess holder;
    QByteArray said;
    QObject::connect(&holder, &QProcess::readyReadStandardOutput, [&] { said += holder.readAllStandardOutput(); });
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("hold"), QStringLiteral("--port"), QString::number(program.port), QStringLiteral("--sockets"),
                  QString::number(sockets), QStringLiteral("--sources"), QString::number(sources)});
    const QRegularExpression line(QStringLiteral("held (\\d+) reopened (\\d+)\n"));
    const auto last = [&] {
        QRegularExpressionMatch found;
        for (auto it = line.globalMatch(QString::fromUtf8(said)); it.hasNext();)
            found = it.next();
        return found;
    };
    // Until they are all held (or ten seconds have passed).
    (void)QTest::qWaitFor([&] { const auto m = last(); return m.hasMatch() && m.captured(1).toInt() >= sockets; }, 10000);
    std::printf("%s of %d half-open connections from %d addresses held\n", qPrintable(last().captured(1)), sockets,
                sources);

    std::vector<double> joins;
    int failed = 0;
    for (int i = 0; i < phoneCount; ++i) {
        RawPhone phone;
        QElapsedTimer clock;
        clock.start();
        if (phone.join(program.port))
            joins.push_back(double(clock.nsecsElapsed()) / 1e6);
        else
            ++failed;
        phone.socket.abort();
        QTest::qWait(50);
    }
    QTest::qWait(1100); // the holder's next line
    const auto end = last();
    std::printf("%zu of %d phones joined beside them (%d failed); join time median %.1f ms, max %.1f ms; "
                "%s half-open connections dropped by the server and reopened; %s held at the end\n",
                joins.size(), phoneCount, failed, median(joins),
                joins.empty() ? 0.0 : *std::max_element(joins.begin(), joins.end()), qPrintable(end.captured(2)),
                qPrintable(end.captured(1)));
    holder.kill();
    holder.waitForFinished(5000);
    ::kill(pid_t(program.process.processId()), SIGTERM);
    program.process.waitForFinished(20000);
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("stop or half-open"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("hold: the server's port"), QStringLiteral("N"));
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("the corvane program"),
                                     QStringLiteral("PATH"), QString::fromUtf8(corvane::bench::programPath));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("stop: rounds"), QStringLiteral("N"),
                                    QStringLiteral("10"));
    const QCommandLineOption sockets(QStringLiteral("sockets"), QStringLiteral("half-open: connections"),
                                     QStringLiteral("N"), QStringLiteral("2000"));
    const QCommandLineOption sources(QStringLiteral("sources"), QStringLiteral("half-open: loopback addresses they come from"),
                                     QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption phones(QStringLiteral("phones"), QStringLiteral("half-open: phones that join"),
                                    QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption softLimit(QStringLiteral("soft-limit"),
                                       QStringLiteral("half-open: the program's soft descriptor limit at start"),
                                       QStringLiteral("N"), QStringLiteral("1024"));
    parser.addOptions({program, rounds, sockets, sources, phones, softLimit, port});
    parser.addHelpOption();
    parser.process(app);
    const QString mode = parser.positionalArguments().value(0);
    if (mode == QLatin1String("stop"))
        return runStop(parser.value(program), std::max(1, parser.value(rounds).toInt()));
    if (mode == QLatin1String("hold")) // started by half-open
        return runHolder(quint16(parser.value(port).toUInt()), parser.value(sockets).toInt(),
                         std::clamp(parser.value(sources).toInt(), 1, 200));
    if (mode == QLatin1String("half-open"))
        return runHalfOpen(parser.value(program), parser.value(sockets).toInt(),
                           std::clamp(parser.value(sources).toInt(), 1, 200), parser.value(phones).toInt(),
                           rlim_t(parser.value(softLimit).toULong()));
    parser.showHelp(2);
}
