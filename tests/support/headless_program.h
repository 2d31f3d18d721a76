#pragma once
// `corvane --headless` started as a user starts it, with settings of its own, the beacon
// sent to a local socket and what it prints kept. Link corvane_test_support.
#include "corvane_test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace corvane::test {

class HeadlessProgram {
public:
    QTemporaryDir config; // its XDG_CONFIG_HOME
    QUdpSocket beacon;    // where the beacon goes
    QProcess process;
    QByteArray out;       // its standard output so far
    quint16 port = 0;     // from the pairing address, once ready

    HeadlessProgram()
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         // Windows writes its line ends as CR LF: the tests match on LF.
                         [this] { out += process.readAllStandardOutput().replace("\r\n", "\n"); });
    }
    ~HeadlessProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    HeadlessProgram(const HeadlessProgram &) = delete;
    HeadlessProgram &operator=(const HeadlessProgram &) = delete;

    // This process's environment with the given simulation (none when empty) and the
    // settings folder above.
    QProcessEnvironment environment(const QString &simulate = QStringLiteral("1")) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("CORVANE_SIMULATE"));
        env.remove(QStringLiteral("CORVANE_SIM_UINPUT"));
        if (!simulate.isEmpty())
            env.insert(QStringLiteral("CORVANE_SIMULATE"), simulate);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("CORVANE_SETTINGS_DIR"), config.path()); // Windows: not the registry
        return env;
    }
    // The output mode the program finds in its settings.
    void storeOutputMode(const char *mode) const
    {
        QDir(config.path()).mkpath(QStringLiteral("Corvane"));
        QFile file(config.filePath(QStringLiteral("Corvane/Corvane Server.conf")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("[General]\noutput_mode_v1=") + mode + "\n");
    }
    // Starts `corvane --headless --beacon-to 127.0.0.1:<beacon> <extra>`.
    bool start(const QStringList &extra, const QProcessEnvironment &env)
    {
        if (beacon.state() != QAbstractSocket::BoundState && !beacon.bind(QHostAddress::LocalHost, 0))
            return false;
        process.setProcessEnvironment(env);
        process.start(QString::fromUtf8(paths::program),
                      QStringList{QStringLiteral("--headless"), QStringLiteral("--beacon-to"),
                                  QStringLiteral("127.0.0.1:%1").arg(beacon.localPort())}
                          + extra);
        return process.waitForStarted(5000);
    }
    bool start(const QStringList &extra) { return start(extra, environment()); }
    // Waits for the pairing address and the last line of the start; keeps the port.
    bool waitReady()
    {
        static const QRegularExpression address(QStringLiteral("Pairing address: \\S+:(\\d+)\n"));
        QRegularExpressionMatch match;
        if (!QTest::qWaitFor([&] { return (match = address.match(QString::fromUtf8(out))).hasMatch(); }, 10000))
            return false;
        port = quint16(match.captured(1).toUInt());
        return waitPrinted("Press Ctrl+C to stop.");
    }
    bool waitPrinted(const QByteArray &text, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return out.contains(text); }, ms);
    }
    // SIGTERM, as Ctrl+C or a service manager stops it: true when it ended cleanly.
    bool stop()
    {
        process.terminate();
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }
};

} // namespace corvane::test
