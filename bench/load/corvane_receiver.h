#pragma once
// The program under load: `corvane --headless` with the stand-in bus and SendInput, its
// phones, and what its trace says about each message.
#include "client_frames.h"
#include "load_run.h"
#include "process_figures.h"

#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <optional>

namespace corvane::bench {

// The report's sequence number and phone, from a trace line of a pad update.
std::optional<std::pair<int, std::uint32_t>> updateOf(const std::string &line);

// Follows the trace while it grows, to learn how far the server has got.
class TraceFollower {
public:
    explicit TraceFollower(const QString &path) : m_file(path) {}
    void poll(std::array<std::uint32_t, 4> &applied)
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return;
        m_pending += m_file.readAll();
        qsizetype start = 0;
        for (qsizetype end; (end = m_pending.indexOf('\n', start)) >= 0; start = end + 1)
            if (auto u = updateOf(m_pending.mid(start, end - start).toStdString()); u && u->first < 4)
                applied[std::size_t(u->first)] = std::max(applied[std::size_t(u->first)], u->second);
        m_pending.remove(0, start);
    }

private:
    QFile m_file;
    QByteArray m_pending;
};

// Where the program's settings and trace go: a memory file system when there is one.
QString workTemplate();

// The program under test: `corvane --headless` with the stand-in bus and SendInput,
// four phones.
class CorvaneReceiver : public Receiver {
public:
    explicit CorvaneReceiver(const QString &program)
        : m_work(workTemplate()), m_follower(m_work.filePath(QStringLiteral("trace.jsonl")))
    {
        m_program = program;
    }
    const char *name() const override { return "Corvane"; }
    QString tracePath() const { return m_work.filePath(QStringLiteral("trace.jsonl")); }
    qint64 pid() const { return m_server.processId(); }
    quint16 port() const { return m_port; }
    // With approval on (--ask): the measured phones are apps allowed before, each from
    // an address of its own (an app is known by its address), 127.0.0.21 and up.
    void setAsking(bool ask) { m_ask = ask; }

    bool start()
    {
        {
            // Both outputs, and only the face buttons bound: every message drives the pad
            // and exactly one key.
            QSettings settings(m_work.filePath(QStringLiteral("Corvane/Corvane Server.conf")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("output_mode_v1"), QStringLiteral("both"));
            settings.setValue(QStringLiteral("key_bindings_v1"),
                              QStringLiteral(R"({"a":"space","b":"c","x":"r","y":"f"})"));
            if (m_ask) {
                nlohmann::json remembered = nlohmann::json::array();
                for (int phone = 0; phone < measuredPhones; ++phone) {
                    const std::string address = phoneAddress(phone).toString().toStdString();
                    remembered.push_back({{"kind", "app"}, {"id", address}, {"address", address},
                                          {"allowed", "2027-01-01T00:00:00Z"}});
                }
                settings.setValue(QStringLiteral("remembered_phones_v1"), QString::fromStdString(remembered.dump()));
            }
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_SIMULATE"), QStringLiteral("1"));
        env.insert(QStringLiteral("CORVANE_SIM_TRACE"), tracePath());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_work.path());
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_server, &QProcess::readyReadStandardOutput,
                         [this] { m_out += m_server.readAllStandardOutput(); });
        // The beacon goes to a loopback port nobody listens on.
        QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--beacon-to"), QStringLiteral("127.0.0.1:9")};
        if (m_ask)
            arguments << QStringLiteral("--ask");
        m_server.start(m_program, arguments);
        const QRegularExpression addressLine(QStringLiteral("Pairing address: \\S+:(\\d+)\n"));
        QRegularExpressionMatch match;
        if (!QTest::qWaitFor([&] { return (match = addressLine.match(QString::fromUtf8(m_out))).hasMatch(); },
                             15000)) {
            std::fprintf(stderr, "corvane_ws_load: the server did not start\n%s", m_out.constData());
            return false;
        }
        const quint16 port = m_port = quint16(match.captured(1).toUInt());
        // Each phone does the opening handshake by hand; after it, the phones write the
        // same frame bytes, the same way, as to the floor.
        const QByteArray request = QStringLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nUpgrade: websocket\r\n"
                                                  "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                                  "Sec-WebSocket-Version: 13\r\n\r\n")
                                       .arg(port)
                                       .toLatin1();
        for (int phone = 0; phone < measuredPhones; ++phone) {
            QTcpSocket &s = m_sockets[std::size_t(phone)];
            if (m_ask)
                s.bind(phoneAddress(phone), 0);
            s.connectToHost(QHostAddress::LocalHost, port);
            if (!s.waitForConnected(5000)) {
                std::fprintf(stderr, "corvane_ws_load: a phone could not connect\n");
                return false;
            }
            s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            s.write(request);
            QByteArray answer;
            if (!QTest::qWaitFor([&] { return (answer += s.readAll()).contains("\r\n\r\n"); }, 5000) ||
                !answer.startsWith("HTTP/1.1 101")) {
                std::fprintf(stderr, "corvane_ws_load: a phone's handshake failed\n%s", answer.constData());
                return false;
            }
            // What the server sends later is read; its pings are answered.
            QByteArray &received = m_received[std::size_t(phone)];
            received = answer.mid(answer.indexOf("\r\n\r\n") + 4);
            QObject::connect(&s, &QTcpSocket::readyRead, &s, [&s, &received] { answerPings(s, received); });
        }
        QTest::qWait(500); // the pads are plugged in and numbered
        return true;
    }
    void send(int phone, const std::string &text) override
    {
        QTcpSocket &socket = m_sockets[std::size_t(phone)];
        socket.write(clientTextFrame(text));
        socket.flush(); // on the wire now, not when the event loop next runs
    }
    void poll(std::array<std::uint32_t, phones> &applied) override { m_follower.poll(applied); }
    double cpuSeconds() const override { return processCpuSeconds(pid()); }
    static QHostAddress phoneAddress(int phone) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(21 + phone)); }

    QString stop()
    {
        const QString peak = peakMemory(pid());
        m_server.terminate();
        m_server.waitForFinished(10000);
        return peak;
    }

    // Send -> pad update and send -> SendInput, matched through the trace.
    void collect(Run &run, std::array<Stats, 2> &toKeys) const
    {
        std::ifstream trace(tracePath().toStdString());
        Sample lastUpdate{0, -1}; // phase -1: no update waiting for its SendInput
        for (std::string line; std::getline(trace, line);) {
            const auto entry = nlohmann::json::parse(line, nullptr, false);
            if (!entry.is_object())
                continue;
            const std::string call = entry.value("call", "");
            const std::int64_t t = entry.value("t_ns", std::int64_t(0));
            if (call == "vigem_target_x360_update") {
                const auto key = updateOf(line);
                const auto it = key ? run.sent.find(*key) : run.sent.end();
                lastUpdate.phase = -1;
                if (it == run.sent.end())
                    continue;
                lastUpdate = it->second;
                run.add(key->first, it->second, t);
            } else if (call == "SendInput" && lastUpdate.phase >= 0) {
                toKeys[std::size_t(lastUpdate.phase)].add(t - lastUpdate.sentNs);
                lastUpdate.phase = -1;
            }
        }
    }

private:
    QTemporaryDir m_work;
    QString m_program;
    QProcess m_server;
    quint16 m_port = 0;
    bool m_ask = false;
    QByteArray m_out;
    std::array<QTcpSocket, phones> m_sockets;
    std::array<QByteArray, phones> m_received;
    TraceFollower m_follower;
};

} // namespace corvane::bench
