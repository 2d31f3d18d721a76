#pragma once
// The set-up checks of each start (addresses, installer, firewall rule) and the driver
// installer run. They report values; the server decides what to do with them.
#include "system_tools.h"

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>

namespace corvane {

struct SetupReport {
    QStringList localIps; // best first
    QString ip;           // the first of them, or unknownAddress()
    std::optional<QString> installerPath;
    FirewallAnswer firewall;
};

// What stands for this PC's address, and is shown as it stands, when it has none a phone
// could reach.
QString unknownAddress();
// Whether ip is an address to show a phone, not unknownAddress().
bool isKnownAddress(const QString &ip);

// Address ranking, installer search, then the firewall rule for the port the phones'
// listener is bound to; never fails outward.
QCoro::Task<SetupReport> runSetupChecks(QString systemDir, QString programDir, quint16 port);

// Runs the driver installer elevated and silently through PowerShell and waits for it;
// true when PowerShell ended with exit code 0.
QCoro::Task<bool> runDriverInstaller(QString systemDir, QString installerPath);

} // namespace corvane
