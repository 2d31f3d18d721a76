#pragma once

#include "output_interfaces.h"
#include "pad_input.h"
#include "setup_advice.h"

#include <QColor>
#include <QString>

#include <array>

namespace corvane {

struct CheckBadge {
    QColor color;
    QString label;
};
CheckBadge checkBadge(Check state);

// The four rows of the system check, top to bottom.
enum class CheckRow { server, controller, firewall, output };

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
    SetupFacts setup; // the server's side, including the port it listens on
    bool installingDriver = false;
    OutputMode mode = OutputMode::controller;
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
