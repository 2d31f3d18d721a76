#include "system_tools.h"

#include "server_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QElapsedTimer>
#include <QTimer>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <limits>

#include <memory>

namespace corvane {

QString systemProgram(const QString &systemDir, const QString &relativePath)
{
    // The empty path travels on to runProgram, which takes it as nothing to run and returns ran
    // false.
    if (systemDir.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir(systemDir).filePath(programFileName(relativePath)));
}

namespace {
// Resumes when the process has started, ended or failed, or when the time is up.
// (Awaiting only "started" would sit out the whole time limit for a program that
// cannot start.)
QCoro::Task<> nextProcessEvent(QProcess &process, int timeoutMs)
{
    // One timer serves as both time limit and wake-up call: a process signal restarts it with 0
    // ms. The coroutine therefore resumes from the event loop and not from inside the QProcess
    // signal.
    QTimer gate;
    gate.setSingleShot(true);
    const auto open = [&gate] { gate.start(0); };
    QObject::connect(&process, &QProcess::started, &gate, open);
    QObject::connect(&process, &QProcess::finished, &gate, open);
    QObject::connect(&process, &QProcess::errorOccurred, &gate, open);
    gate.start(timeoutMs >= 0 ? timeoutMs : std::numeric_limits<int>::max());
    co_await qCoro(gate).waitForTimeout();
}
} // namespace

QCoro::Task<ProgramResult> runProgram(QString program, QStringList arguments, int timeoutMs)
{
    ProgramResult result;
    if (program.isEmpty())
        co_return result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A program that asks for input reads end of file at once instead of hanging.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(); // directly, never through a shell
    // Each turn waits for one event, usually the start and then the end, and charges its time to
    // the same budget: with 30000 ms and a start after 200 ms, 29800 ms are left for the run. A
    // start that fails at once skips the loop.
    while (process.state() != QProcess::NotRunning) {
        QElapsedTimer waited;
        waited.start();
        co_await nextProcessEvent(process, timeoutMs);
        // The wake-up doesn't say its cause, so the clock and the process state are both checked:
        // a program that ended right at the limit still counts as finished.
        if (timeoutMs >= 0 && waited.elapsed() >= timeoutMs && process.state() != QProcess::NotRunning) {
            process.kill();
            // Blocks for up to a second so that the killed process can end before its QProcess is
            // destroyed. The result still has ran false and exit code -1.
            process.waitForFinished(1000);
            co_return result;
        }
        if (timeoutMs >= 0)
            timeoutMs = std::max(0, timeoutMs - int(waited.elapsed()));
    }
    if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit)
        co_return result;
    result.ran = true;
    result.exitCode = process.exitCode();
    QStringDecoder decode(QStringDecoder::System);
    QString text = decode(process.readAllStandardOutput());
    // Bytes that don't decode leave output unset although ran is true. A program that printed
    // nothing gives an empty string instead, so callers can tell the two apart.
    if (!decode.hasError())
        result.output = std::move(text);
    co_return result;
}

namespace {
QString ruleNameArgument()
{
    // Unquoted, because QProcess passes each list element as one argument, space included.
    // firewallAddCommandLine compares against this exact string to find the element that needs
    // quotes.
    return QStringLiteral("name=") + QLatin1String(firewallRuleName);
}
} // namespace

QStringList firewallShowArguments()
{
    QStringList args;
    args << QStringLiteral("advfirewall") << QStringLiteral("firewall") << QStringLiteral("show")
         << QStringLiteral("rule") << ruleNameArgument();
    return args;
}

QStringList firewallAddArguments(quint16 port)
{
    QStringList args;
    args << QStringLiteral("advfirewall") << QStringLiteral("firewall") << QStringLiteral("add")
         << QStringLiteral("rule") << ruleNameArgument() << QStringLiteral("dir=in")
         << QStringLiteral("action=allow") << QStringLiteral("protocol=TCP")
         << QStringLiteral("localport=%1").arg(port);
    return args;
}

QString firewallAddCommandLine(quint16 port)
{
    // For port 7777 this gives: netsh advfirewall firewall add rule name="Corvane Server" dir=in
    // action=allow protocol=TCP localport=7777
    QStringList words{QStringLiteral("netsh")};
    for (const QString &arg : firewallAddArguments(port))
        // The rule name holds a space: quoted for the prompt, as one argument.
        words << (arg == ruleNameArgument() ? QStringLiteral("name=\"%1\"").arg(QLatin1String(firewallRuleName)) : arg);
    return words.join(QLatin1Char(' '));
}

bool firewallRuleListed(const QString &showOutput, quint16 port)
{
    if (!showOutput.contains(QLatin1String(firewallRuleName)))
        return false;
    // The port as a number of its own ("LocalPort: 7777"; the labels are translated, the
    // numbers are not), so that 777 is not found in 7777.
    const QString number = QString::number(port);
    // Moves on by one character after a miss, so overlapping finds are tried too. For port 777 in
    // "7777, 777" positions 0 and 1 fail on a neighbouring digit and position 6 matches.
    for (qsizetype at = showOutput.indexOf(number); at >= 0; at = showOutput.indexOf(number, at + 1)) {
        const qsizetype end = at + number.size();
        const bool digitBefore = at > 0 && showOutput[at - 1].isDigit();
        const bool digitAfter = end < showOutput.size() && showOutput[end].isDigit();
        if (!digitBefore && !digitAfter)
            return true;
    }
    return false;
}

QCoro::Task<FirewallAnswer> tryAddFirewallRule(QString systemDir, quint16 port)
{
    const QString netsh = systemProgram(systemDir, QStringLiteral("netsh"));
    // Argument lists are built before co_await: GCC 12 rejects braced lists inside it.
    const QStringList showArgs = firewallShowArguments();
    const QStringList addArgs = firewallAddArguments(port);
    const ProgramResult shown = co_await runProgram(netsh, showArgs);
    if (shown.ran && shown.output && firewallRuleListed(*shown.output, port))
        co_return FirewallAnswer{FirewallStatus::ok, false};
    if (!shown.ran || !shown.output)
        co_return FirewallAnswer{FirewallStatus::needsAdmin, true};

    const ProgramResult added = co_await runProgram(netsh, addArgs);
    const bool ok = added.ran && added.output && added.exitCode == 0;
    co_return FirewallAnswer{ok ? FirewallStatus::ok : FirewallStatus::needsAdmin, true};
}

std::optional<QString> findInstaller(const QString &programDir)
{
    if (programDir.isEmpty())
        return std::nullopt;
    const QString candidate = QDir(programDir).filePath(QLatin1String(installerFileName));
    if (!QFileInfo(candidate).isFile())
        return std::nullopt;
    return QDir::toNativeSeparators(candidate);
}

QString installerCommand(const QString &installerPath)
{
    // Inside a single-quoted literal PowerShell takes ' and the typographic single
    // quotes U+2018–U+201B alike as its end; doubling each keeps it a plain character.
    QString literal;
    literal.reserve(installerPath.size() + 8);
    for (const QChar c : installerPath) {
        literal += c;
        if (c == QLatin1Char('\'') || (c.unicode() >= 0x2018 && c.unicode() <= 0x201B))
            literal += c;
    }
    // A path holding Bob's becomes Bob''s inside the quotes. -Wait keeps PowerShell alive until
    // the installer ends, which runDriverInstaller relies on when it awaits the process.
    return QStringLiteral("Start-Process -FilePath '%1' -ArgumentList '/exenoui /qn /norestart' -Verb RunAs -Wait")
        .arg(literal);
}

} // namespace corvane
