#include "launch_options.h"

#include <QCommandLineParser>

namespace corvane {

namespace {
// Writes port only when the text passes, so the caller's default survives a failure. 65535 is
// accepted and 65536 is not; 0 depends on allowZero, because it can ask for any free port when
// listening but cannot be a destination.
bool readPort(const QString &text, quint16 &port, bool allowZero)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    if (!ok || value > 65535 || (value == 0 && !allowZero))
        return false;
    port = static_cast<quint16>(value);
    return true;
}
} // namespace

void LaunchOptions::applyTo(WsServer::Options &options) const
{
    options.port = port;
    options.beaconHost = beaconHost;
    options.beaconPort = beaconPort;
    options.secureLane = secureLane;
    if (headless)
        options.approval = ask ? Approval::ask : Approval::dontAsk;
}

QString launchUsage(const char *program)
{
    const QString name = QString::fromUtf8(program);
    const bool window = name == QStringLiteral("corvane");
    QString text = window ? QStringLiteral("Usage: %1 [--headless [--ask] [--new-pairing-key]] [--tray] [--port N] [--beacon-to HOST:PORT] [--no-secure-lane]\n"
                                           "  --headless            run the connection server without a window\n"
                                           "  --ask                 with --headless: a new phone waits until you answer y or n\n")
                          : QStringLiteral("Usage: %1 [--ask] [--new-pairing-key] [--port N] [--beacon-to HOST:PORT] [--no-secure-lane]\n"
                                           "  --ask                 a new phone waits until you answer y or n\n");
    text += QStringLiteral(
        "                        here (the printed browser address pairs by itself)\n"
        "  --new-pairing-key     make a new pairing key first; browser codes shown\n"
        "                        before no longer pair\n");
    if (window)
        text += QStringLiteral("  --tray                without --headless: start in the tray, the window hidden\n");
    text += QStringLiteral(
        "  --port N              listen for phones on TCP port N (default %2; 0: any free port)\n"
        "  --beacon-to HOST:PORT send the discovery beacon to this IPv4 address and port\n"
        "                        instead of the broadcast 255.255.255.255:%3\n"
        "  --no-secure-lane      serve plain http and ws only: no https page, no certificate\n"
        "  --help                show this text\n"
        "  --version             show the program's version\n");
    return text.arg(name).arg(phonePort).arg(beaconPort);
}

LaunchParse parseLaunchOptions(const QStringList &arguments)
{
    LaunchParse result;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption headless(QStringLiteral("headless"));
    const QCommandLineOption ask(QStringLiteral("ask"));
    const QCommandLineOption newKey(QStringLiteral("new-pairing-key"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption tray(QStringLiteral("tray"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("N"));
    const QCommandLineOption beacon(QStringLiteral("beacon-to"), QString(), QStringLiteral("HOST:PORT"));
    const QCommandLineOption noSecureLane(QStringLiteral("no-secure-lane"));
    parser.addOptions({headless, ask, newKey, help, version, tray, port, beacon, noSecureLane});
    // The parser goes on past what it does not know, so the known options are read
    // either way.
    const bool understood = parser.parse(arguments.isEmpty() ? QStringList{QStringLiteral("corvane")} : arguments);
    LaunchOptions &options = result.options;
    options.headless = parser.isSet(headless);
    options.ask = parser.isSet(ask);
    options.newPairingKey = parser.isSet(newKey);
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    options.secureLane = !parser.isSet(noSecureLane);
    options.tray = parser.isSet(tray);
    options.portGiven = parser.isSet(port);
    // Only the terminal server refuses what it does not understand. The window ignores
    // it: Qt's own options, a file handed over by the desktop, and a usage text on
    // standard error that a Windows GUI program could not show anyway.
    const auto refuse = [&](const QString &error) {
        if (options.headless && result.error.isEmpty())
            result.error = error;
    };
    if (!understood)
        refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        refuse(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    if (parser.isSet(port) && !readPort(parser.value(port), options.port, true))
        refuse(QStringLiteral("--port needs a port number from 0 to 65535, not '%1'.").arg(parser.value(port)));
    if (parser.isSet(beacon)) {
        const QString value = parser.value(beacon);
        const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
        const QHostAddress host(colon > 0 ? value.left(colon) : QString());
        quint16 beaconPort = 0;
        if (colon <= 0 || host.protocol() != QAbstractSocket::IPv4Protocol
            || !readPort(value.mid(colon + 1), beaconPort, false)) {
            refuse(QStringLiteral("--beacon-to needs an IPv4 address and a port, like 127.0.0.1:%1, not '%2'.")
                       .arg(corvane::beaconPort)
                       .arg(value));
        } else {
            options.beaconHost = host;
            options.beaconPort = beaconPort;
        }
    }
    return result;
}

} // namespace corvane
