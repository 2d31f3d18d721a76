#include "setup_checks.h"

#include "address_ranking.h"

namespace corvane {

QString unknownAddress() { return QStringLiteral("(unknown)"); }

bool isKnownAddress(const QString &ip) { return ip != unknownAddress(); }

QCoro::Task<SetupReport> runSetupChecks(QString systemDir, QString programDir, quint16 port)
{
    SetupReport report;
    report.localIps = listLocalIps();
    report.ip = report.localIps.isEmpty() ? unknownAddress() : report.localIps.first();
    report.installerPath = findInstaller(programDir);
    report.firewall = co_await tryAddFirewallRule(systemDir, port);
    co_return report;
}

QCoro::Task<bool> runDriverInstaller(QString systemDir, QString installerPath)
{
    const QString powershell = systemProgram(systemDir, QStringLiteral("WindowsPowerShell/v1.0/powershell"));
    QStringList arguments;
    arguments << QStringLiteral("-Command") << installerCommand(installerPath);
    // The installer asks for elevation and may take minutes: no time limit.
    const ProgramResult result = co_await runProgram(powershell, arguments, -1);
    co_return result.ran && result.exitCode == 0;
}

} // namespace corvane
