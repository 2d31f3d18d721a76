#pragma once
// Windows' own tools, started directly (no shell) from the system folder: the firewall
// rule for the phones' port and the driver installer.
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>

namespace corvane {

inline constexpr char firewallRuleName[] = "Corvane Server";
inline constexpr char installerFileName[] = "ViGEmBus_Setup.exe";

struct ProgramResult {
    bool ran = false;      // started and ended by itself
    int exitCode = -1;
    std::optional<QString> output; // standard output; none when it is not text
};

// Runs program with arguments, without a shell, with the program's environment.
// timeoutMs -1 waits for as long as it takes.
QCoro::Task<ProgramResult> runProgram(QString program, QStringList arguments, int timeoutMs = 30'000);

// Full path of a tool inside the system folder ("netsh" → <dir>/netsh.exe on Windows);
// empty when there is no system folder, so nothing found by bare name ever runs.
QString systemProgram(const QString &systemDir, const QString &relativePath);

// The firewall rule for the port the phones' listener is bound to: looked for and added
// with netsh, and shown on the Help page for the user to run by hand. Arguments after
// "netsh".
QStringList firewallShowArguments();
QStringList firewallAddArguments(quint16 port);
// The add command as one line to type at an administrator's prompt.
QString firewallAddCommandLine(quint16 port);
// Whether netsh's listing of the rule shows one for this port (a rule of the same name
// left by a run on another port does not let this one through).
bool firewallRuleListed(const QString &showOutput, quint16 port);

enum class FirewallStatus {
    unchecked,  // the server has not started yet
    ok,         // the rule exists or was added
    needsAdmin, // the rule could not be added
};

struct FirewallAnswer {
    FirewallStatus status = FirewallStatus::unchecked;
    bool ruleWasMissing = false;
};

QCoro::Task<FirewallAnswer> tryAddFirewallRule(QString systemDir, quint16 port);

// The installer beside the program, or none.
std::optional<QString> findInstaller(const QString &programDir);

// The PowerShell command that runs the installer elevated, silently, and waits for it.
QString installerCommand(const QString &installerPath);

} // namespace corvane
