// corvane-phone: a command-line phone for trying and testing Corvane.
#include "console.h"
#include "phone_command.h"
#include "phone_port.h"
#include "phone_session.h"
#include "stdin_reader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <iostream>

using namespace corvane::phone;

namespace {

// The port keeps its default unless the text names one, so a bare host is already a complete
// address.
struct Address {
    QString host;
    quint16 port = corvane::phonePort;
};

// HOST, HOST:PORT or ws://HOST:PORT.
std::optional<Address> parseAddress(QString text)
{
    if (text.startsWith(QLatin1String("ws://")))
        text = text.mid(5);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    static const QRegularExpression form(QStringLiteral("^([^:/\\s]+)(?::(\\d{1,5}))?$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    Address address{match.captured(1)};
    if (match.hasCaptured(2)) {
        // At most five digits reach this point, so toInt cannot overflow, but 99999 still fits the
        // pattern. The range check has to come before the cast, which would turn 65536 into 0.
        const int port = match.captured(2).toInt();
        if (port < 1 || port > 65535)
            return std::nullopt;
        address.port = quint16(port);
    }
    return address;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-phone"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A command-line phone for Corvane: connects like the phone app (and reconnects every 3 s "
                       "when the connection is lost), prints the player number it is told and sends controller "
                       "and mouse input.\n\n")
        + commandHelp()
        + QStringLiteral("\nCommands given as arguments run once the phone is online, then it quits; without "
                         "them, commands are read from standard input until \"quit\" or its end."));
    parser.addHelpOption();
    const QCommandLineOption stay(QStringLiteral("stay"),
                                  QStringLiteral("Stay connected after the last command, until interrupted."));
    parser.addOption(stay);
    parser.addPositionalArgument(
        QStringLiteral("address"),
        QStringLiteral("The server, HOST[:PORT]; the port is %1 when left out.").arg(corvane::phonePort));
    parser.addPositionalArgument(QStringLiteral("commands"), QStringLiteral("Commands, one per argument."),
                                 QStringLiteral("[COMMAND...]"));
    // Answers --help and unknown options itself by printing and ending the process, so the code
    // below sees only a command line that parsed.
    parser.process(app);

    QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty()) {
        std::cerr << "corvane-phone: give the server address, e.g. corvane-phone 127.0.0.1:" << corvane::phonePort
                  << " (see --help)\n";
        return 2;
    }
    // Takes the address off the list; from here on arguments holds commands only, and its being
    // empty selects standard input below.
    const auto address = parseAddress(arguments.takeFirst());
    if (!address) {
        std::cerr << "corvane-phone: the address is HOST[:PORT], e.g. 127.0.0.1:" << corvane::phonePort << '\n';
        return 2;
    }
    // Every command is checked before connecting, and each bad one is reported, so a typing
    // mistake in the last one cannot leave the earlier ones already carried out. The parsed
    // results are dropped: the session is given the text again.
    bool argumentsOk = true;
    for (const QString &argument : arguments) {
        const PhoneCommand command = parsePhoneCommand(argument);
        if (command.kind == PhoneCommand::Kind::invalid) {
            std::cerr << "corvane-phone: \"" << argument.toStdString() << "\": " << command.error.toStdString() << '\n';
            argumentsOk = false;
        }
    }
    if (!argumentsOk)
        return 2;

    PhoneSession session(std::cout, std::cerr);
    session.setStayAfterInput(parser.isSet(stay));
    QObject::connect(&session, &PhoneSession::finished, &app, [] { QCoreApplication::exit(0); });
    // Ctrl+C hangs up like "quit", so no mouse button stays held on the PC.
    corvane::installStopRequestHandler([&session] { session.quit(); });
    session.start(address->host, address->port);

    // Declared after the session, so it is destroyed first; its destructor clears the target under
    // the lock, and a thread still blocked in a read posts nothing afterwards.
    StdinReader reader;
    if (arguments.isEmpty()) {
        QObject::connect(&reader, &StdinReader::lineRead, &session, &PhoneSession::addLine);
        QObject::connect(&reader, &StdinReader::ended, &session, &PhoneSession::endOfInput);
        reader.start();
    } else {
        for (const QString &argument : arguments)
            session.addLine(argument);
        // Must follow the last addLine: it tells the session that an empty queue now means the
        // end, unless --stay was given.
        session.endOfInput();
    }
    return app.exec();
}
