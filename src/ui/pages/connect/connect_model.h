#pragma once

#include "output_backends.h"
#include "pad_input.h"

#include <QColor>
#include <QString>

#include <array>

namespace corvane {

// The states of a system-check row, in display order of their meaning.
enum class Check { ok, warn, error, off, info };

struct CheckBadge {
    QColor color;
    QString label;
};
CheckBadge checkBadge(Check state);

// The four rows of the system check, top to bottom.
enum class CheckRow { server, controller, firewall, output };

// What a row offers at its end in place of the badge.
enum class CheckAction {
    none,
    startServer,   // "Start", primary
    installing,    // the spinner while an installation runs
    getDriver,     // "Get driver": the download page
    installDriver, // "Install driver": the install flow
    howToFix,      // "How to fix": the Help page
    changeOutput,  // "Change": the Key Mapping page
};

struct CheckRowState {
    CheckRow row;
    QString title;
    Check state;
    QString detail;
    CheckAction action;
};

// Everything the system check depends on, read from the server, the key mapping and
// the screen on each rebuild.
struct CheckInputs {
    bool running = false;
    quint16 port = 7777; // the port the server listens on
    bool vigemAvailable = false;
    bool driverMissing = false;
    QString firewallStatus;
    bool hasInstaller = false;
    bool installingDriver = false;
    OutputMode mode = OutputMode::controller;
    // uinput (Linux): the controller row gives the access fix, the firewall row does not apply.
    OutputSystem system = OutputSystem::vigem;
};

std::array<CheckRowState, 4> systemChecks(const CheckInputs &in);

// Pairing texts. The port is the one the server actually listens on: 7777 unless the
// program was started with another.
QString pairingText(const QString &ip, quint16 port);
QString pairingHeadline(int players);
QString pairingHint(int players);
QString playersCaption(int players);
QString playerDetail(const QString &address, int number, bool hasPad,
                     OutputSystem system = OutputSystem::vigem);

} // namespace corvane
