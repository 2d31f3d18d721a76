#pragma once
// The program's command line, shared by the window and the headless server:
//   corvane [--headless [--ask] [--new-pairing-key]] [--tray] [--port N] [--beacon-to HOST:PORT]
//           [--no-secure-lane] | --help | --version
#include "ws_server.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace corvane {

struct LaunchOptions {
    bool headless = false;
    bool ask = false; // headless: a new phone waits for y or n on standard input
    bool newPairingKey = false; // headless: the browser codes shown before stop pairing
    bool help = false;
    bool version = false;
    quint16 port = phonePort;
    bool portGiven = false; // --port was on the command line: it wins over the window's choice
    bool tray = false;      // the window starts hidden in the tray (start with the session)
    QHostAddress beaconHost = QHostAddress::Broadcast;
    quint16 beaconPort = corvane::beaconPort;
    bool secureLane = true; // --no-secure-lane: plain http and ws only, no certificate

    // Copies port and beacon destination into the server's options; without a window,
    // also whether new phones wait (the window keeps that in its settings).
    void applyTo(WsServer::Options &options) const;
};

struct LaunchParse {
    LaunchOptions options;
    QString error; // with --headless: the first argument not understood; else always empty
};

// arguments[0] is the program name, as in QCoreApplication::arguments(). Without
// --headless, unknown arguments and unusable values are skipped (defaults stay).
LaunchParse parseLaunchOptions(const QStringList &arguments);

// The usage text of the program named: corvane-headless, always headless, has no
// --headless to offer.
QString launchUsage(const char *program = "corvane");

} // namespace corvane
