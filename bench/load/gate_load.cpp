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
//   corvane_gate_load lanes [--rounds N] [--frames N] [--program PATH]
//     the plain lane beside the secure one: the program runs once with --no-secure-lane
//     and once with it, and each time an http phone joins N times (connect to player
//     number) and sends N states (send to the stand-in bus's update, by the trace's
//     stamps); in the run with the secure lane a helper process meanwhile keeps https
//     phones joining and leaving and junk arriving (a false TLS start, binary noise, a
//     stalled handshake) side by side. Reports medians and p99s of both runs, and the
//     difference: what the first-byte look costs an http phone.
//
// Linux only (signals, descriptor limits).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QSettings>
#include <QSslSocket>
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
#include <functional>
#include <map>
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

    bool start(const QString &path, rlim_t softLimit, bool keyboard, const QStringList &more = {})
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
        process.start(path, QStringList{QStringLiteral("--headless"), QStringLiteral("--port"), QStringLiteral("0"),
                                        QStringLiteral("--beacon-to"),
                                        QStringLiteral("127.0.0.1:%1").arg(beacon.localPort())}
                                + more);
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

    bool join(quint16 port, int timeoutMs = 10000, const QHostAddress &from = {})
    {
        if (!from.isNull())
            socket.bind(from, 0);
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(timeoutMs))
            return false;
        socket.write(upgrade);
        // An event loop, not a polling wait: the number is seen the moment it is read.
        QEventLoop loop;
        const auto look = [&] {
            received += socket.readAll();
            if (received.contains("\"type\":\"player\""))
                loop.quit();
        };
        QObject::connect(&socket, &QTcpSocket::readyRead, &loop, look);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        look();
        if (!received.contains("\"type\":\"player\""))
            loop.exec();
        return received.contains("\"type\":\"player\"");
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

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p / 100.0 * double(values.size())))];
}

// The side load of the secure lane, in a process of its own: https phones that join,
// send a state and leave, one after another, and junk, from `sources` loopback addresses.
int runChurn(quint16 port, int sources)
{
    long https = 0;
    long junk = 0;
    int turn = 0;
    auto from = [&](QAbstractSocket &socket) {
        socket.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(20 + turn++ % sources)), 0);
    };
    std::function<void()> securePhone = [&] {
        auto *socket = new QSslSocket;
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        from(*socket);
        QObject::connect(socket, &QSslSocket::encrypted, socket, [socket] { socket->write(upgrade); });
        QObject::connect(socket, &QSslSocket::readyRead, socket, [socket] {
            if (socket->readAll().contains("\"type\""))
                socket->write(textFrame(R"({"b":true})"));
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QSslSocket::disconnected, socket, [&, socket] {
            ++https;
            socket->deleteLater();
            QTimer::singleShot(5, securePhone);
        });
        QObject::connect(socket, &QSslSocket::errorOccurred, socket, [socket] { socket->abort(); });
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    };
    std::function<void()> noise = [&] {
        auto *socket = new QTcpSocket;
        from(*socket);
        const int kind = int(junk % 3);
        QObject::connect(socket, &QTcpSocket::connected, socket, [socket, kind] {
            QByteArray bytes(200, Qt::Uninitialized);
            for (char &c : bytes)
                c = char(QRandomGenerator::global()->bounded(256));
            if (kind == 0)
                bytes[0] = 0x16; // looks like TLS, is not
            else if (kind == 1)
                bytes[0] = 0x01;
            else
                bytes = QByteArray("\x16\x03\x01", 3); // a handshake that stalls
            socket->write(bytes);
            QTimer::singleShot(kind == 2 ? 300 : 20, socket, [socket] { socket->abort(); });
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
        ++junk;
        socket->connectToHost(QHostAddress::LocalHost, port);
        QTimer::singleShot(10, noise);
    };
    securePhone();
    securePhone();
    noise();
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        std::printf("https %ld junk %ld\n", https, junk);
        std::fflush(stdout);
    });
    report.start(1000);
    return QCoreApplication::exec();
}

struct LaneFigures {
    std::vector<double> joins;   // ms, connect to player number
    std::vector<double> frames;  // ms, send to the bus's update
};

bool measurePlain(Program &program, int count, LaneFigures &figures)
{
    for (int i = 0; i < count; ++i) {
        RawPhone phone;
        QElapsedTimer clock;
        clock.start();
        // From many addresses: the attempts allowed from one are few.
        const bool joined = phone.join(program.port, 10000, QHostAddress(QStringLiteral("127.0.1.%1").arg(1 + i % 200)));
        const qint64 numbered = clock.nsecsElapsed();
        if (!joined) {
            std::fprintf(stderr, "join %d: %s\n", i, phone.received.left(200).constData());
            return false;
        }
        figures.joins.push_back(double(numbered) / 1e6);
        phone.socket.abort();
        QTest::qWait(20);
    }
    RawPhone phone;
    if (!phone.join(program.port))
        return false;
    phone.socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Each state's stick value is its own, so its report is found by it even where the
    // server folded two states into one read.
    const auto reportsByStick = [&] {
        std::map<int, std::int64_t> firstSeen;
        for (const auto &call : program.calls())
            if (call.value("call", "") == "vigem_target_x360_update") {
                const QByteArray report = QByteArray::fromHex(QByteArray::fromStdString(call.value("report", "")));
                if (report.size() < 6)
                    continue;
                const int lx = qint16(quint16(quint8(report[4])) | quint16(quint8(report[5])) << 8);
                firstSeen.emplace(lx, call.value("t_ns", std::int64_t(0)));
            }
        return firstSeen;
    };
    std::vector<std::pair<int, std::int64_t>> sent;
    for (int i = 0; i < count; ++i) {
        const int units = 1000 + i * 20;
        sent.emplace_back(units, nowNs());
        phone.socket.write(textFrame(QByteArray(R"({"lx":)") + QByteArray::number(double(units) / 32767.0, 'g', 9) + "}"));
        phone.socket.flush();
        QTest::qWait(5);
    }
    std::map<int, std::int64_t> got;
    const auto arrived = [&] {
        got = reportsByStick();
        return std::all_of(sent.begin(), sent.end(), [&](const auto &s) { return got.count(s.first) > 0; });
    };
    if (!QTest::qWaitFor(arrived, 10000)) {
        std::fprintf(stderr, "not every state reached the bus\n");
        return false;
    }
    for (const auto &[units, at] : sent)
        figures.frames.push_back(double(got[units] - at) / 1e6);
    return true;
}

int runLanes(const QString &path, int rounds, int frames)
{
    LaneFigures plainOnly;
    LaneFigures quiet;
    LaneFigures beside;
    long https = 0;
    long junk = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const int variant : {0, 1, 2}) {
            const bool secure = variant > 0;
            const bool side = variant == 2;
            Program program;
            if (!program.start(path, 0, false, secure ? QStringList() : QStringList{QStringLiteral("--no-secure-lane")})) {
                std::fprintf(stderr, "the program did not start:\n%s\n", program.out.constData());
                return 1;
            }
            QProcess churn;
            QByteArray said;
            if (side) {
                QObject::connect(&churn, &QProcess::readyReadStandardOutput, [&] { said += churn.readAllStandardOutput(); });
                churn.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("churn"), QStringLiteral("--port"), QString::number(program.port)});
                QTest::qWait(1500); // under way
            }
            if (!measurePlain(program, frames, variant == 0 ? plainOnly : variant == 1 ? quiet : beside)) {
                std::fprintf(stderr, "the http phone did not get through (secure lane %s)\n", secure ? "on" : "off");
                return 1;
            }
            if (side) {
                const QRegularExpression line(QStringLiteral("https (\\d+) junk (\\d+)\n"));
                QRegularExpressionMatch found;
                for (auto it = line.globalMatch(QString::fromUtf8(said)); it.hasNext();)
                    found = it.next();
                https += found.captured(1).toLong();
                junk += found.captured(2).toLong();
                churn.kill();
                churn.waitForFinished(5000);
            }
            ::kill(pid_t(program.process.processId()), SIGTERM);
            program.process.waitForFinished(20000);
        }
    }
    const auto show = [](const char *what, const LaneFigures &f) {
        std::printf("%-44s join median %.3f ms p99 %.3f ms; state to bus median %.3f ms p99 %.3f ms\n", what,
                    median(f.joins), percentile(f.joins, 99), median(f.frames), percentile(f.frames, 99));
    };
    show("http phone, --no-secure-lane:", plainOnly);
    show("http phone, secure lane on:", quiet);
    show("http phone, secure lane on, https+junk beside:", beside);
    std::printf("the first-byte look adds for an http phone: join %+.3f ms, state to bus %+.3f ms (medians); beside "
                "the side load: %+.3f ms, %+.3f ms, while %ld https phones and %ld junk connections went through\n",
                median(quiet.joins) - median(plainOnly.joins), median(quiet.frames) - median(plainOnly.frames),
                median(beside.joins) - median(plainOnly.joins), median(beside.frames) - median(plainOnly.frames), https,
                junk);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("stop, half-open or lanes"));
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
    const QCommandLineOption frames(QStringLiteral("frames"), QStringLiteral("lanes: joins and states per run"),
                                    QStringLiteral("N"), QStringLiteral("200"));
    parser.addOptions({program, rounds, sockets, sources, phones, softLimit, port, frames});
    parser.addHelpOption();
    parser.process(app);
    const QString mode = parser.positionalArguments().value(0);
    if (mode == QLatin1String("stop"))
        return runStop(parser.value(program), std::max(1, parser.value(rounds).toInt()));
    if (mode == QLatin1String("hold")) // started by half-open
        return runHolder(quint16(parser.value(port).toUInt()), parser.value(sockets).toInt(),
                         std::clamp(parser.value(sources).toInt(), 1, 200));
    if (mode == QLatin1String("churn")) // started by lanes
        return runChurn(quint16(parser.value(port).toUInt()), 8);
    if (mode == QLatin1String("lanes"))
        return runLanes(parser.value(program), std::max(1, parser.value(rounds).toInt()),
                        std::max(1, parser.value(frames).toInt()));
    if (mode == QLatin1String("half-open"))
        return runHalfOpen(parser.value(program), parser.value(sockets).toInt(),
                           std::clamp(parser.value(sources).toInt(), 1, 200), parser.value(phones).toInt(),
                           rlim_t(parser.value(softLimit).toULong()));
    parser.showHelp(2);
}
