// corvane-window-shots: pictures of the window, one per page and size, for looking at.
//
//   corvane-window-shots OUT_DIR [--port N] [--port-taken] [--phones N] [--waiting N] [--size WxH]...
//                        [--uinput[=denied|missing]]
//
// Opens the real window (all four pages, the connection server on loopback with the
// simulated devices, beacon to 127.0.0.1:9, settings in a temporary folder), and saves
// OUT_DIR/<page>-<width>x<height>.png at 1200×800, 820×600 and 1600×1000 (or at the sizes
// given). Run it under xvfb-run or with QT_QPA_PLATFORM=offscreen.
#include "corvane_app.h"
#include "desk_theme.h"
#include "desktop_shell.h"
#include "session_start.h"
#include "output_choice.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace corvane;

namespace {

// Goes to standard output for --help, and to standard error below the reason when the arguments
// are refused.
const char usage[] =
    "usage: corvane-window-shots OUT_DIR [--port N] [--port-taken] [--phones N] [--waiting N] [--size WxH]...\n"
    "                            [--uinput[=denied|missing]]\n"
    "\n"
    "Saves a picture of every page of the window into OUT_DIR, as <page>-<width>x<height>.png,\n"
    "at 1200x800, 820x600 and 1600x1000, or at each --size given.\n"
    "\n"
    "  --port N      listen for the phones on port N (default: any free port)\n"
    "  --port-taken  the port is held by another program: the window as a failed start leaves it\n"
    "  --phones N    connect N simulated phones first, each allowed (more than 4 are refused)\n"
    "  --waiting N   then N pages in a browser that wait for the owner's answer\n"
    "  --size WxH    a window size to take the pictures at; may be given several times\n"
    "  --uinput      the Linux outputs against the stand-in of /dev/uinput, instead of the\n"
    "                simulated Windows outputs; =denied or =missing: a /dev/uinput that\n"
    "                cannot be opened, or none\n";

// The page's part of the picture's file name. The switch has no default, so a compiler can warn
// when a new Page value lacks a case; the return after it covers that value at run time.
const char *pageName(Page page)
{
    switch (page) {
    case Page::connect: return "connect";
    case Page::keys: return "keys";
    case Page::test: return "test";
    case Page::help: return "help";
    }
    return "page";
}

struct ShotOptions {
    QString out;
    quint16 port = 0;
    int phones = 0;
    int waiting = 0;
    bool portTaken = false;
    std::vector<QSize> sizes;
    std::optional<QString> uinput; // "" for a working one
};

// The options, or the reason they cannot be used.
std::optional<ShotOptions> parse(const QStringList &args, QString &error)
{
    ShotOptions o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        // Takes the following argument as the option's value and moves the loop's own index past
        // it. It does not look at what it takes: in "--port --phones 2" the value is "--phones",
        // which then fails as a number.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        bool ok = true;
        if (arg == QLatin1String("--port")) {
            const auto v = value();
            const uint port = v ? v->toUInt(&ok) : 0;
            // v is tested as well because ok stays true when the value is missing. 70000 converts
            // but fails the range; its truncated copy in o.port is never used, since parse()
            // returns nothing in that case.
            ok = ok && v && port <= 65535;
            o.port = quint16(port);
        } else if (arg == QLatin1String("--port-taken")) {
            o.portTaken = true;
        } else if (arg == QLatin1String("--phones")) {
            const auto v = value();
            o.phones = v ? v->toInt(&ok) : 0;
            ok = ok && v && o.phones >= 0;
        } else if (arg == QLatin1String("--waiting")) {
            const auto v = value();
            o.waiting = v ? v->toInt(&ok) : 0;
            ok = ok && v && o.waiting >= 0;
        } else if (arg == QLatin1String("--size")) {
            const auto v = value();
            const QStringList parts = v ? v->split(QLatin1Char('x')) : QStringList();
            bool w = false, h = false;
            // "820x600" splits into two numbers. "820" or "1x2x3" has the wrong number of parts,
            // so w and h stay false; "820x" fails on its empty height.
            const QSize size = parts.size() == 2 ? QSize(parts[0].toInt(&w), parts[1].toInt(&h)) : QSize();
            ok = w && h && size.width() > 0 && size.height() > 0;
            o.sizes.push_back(size);
        } else if (arg == QLatin1String("--uinput") || arg.startsWith(QLatin1String("--uinput="))) {
            // Everything after the first "=": "--uinput=denied" gives "denied", and a plain
            // "--uinput" gives an empty string, which still counts as set.
            o.uinput = arg.section(QLatin1Char('='), 1);
            ok = o.uinput->isEmpty() || *o.uinput == QLatin1String("denied") || *o.uinput == QLatin1String("missing");
        } else if (arg.startsWith(QLatin1String("-")) || !o.out.isEmpty()) {
            // Reached by an unknown option and also by a second folder, since only one is
            // accepted.
            error = QStringLiteral("corvane-window-shots: unknown argument %1").arg(arg);
            return std::nullopt;
        } else {
            o.out = arg;
        }
        if (!ok) {
            // Names the option without its value, so "--uinput=foo" is reported as "--uinput".
            error = QStringLiteral("corvane-window-shots: %1 needs a valid value").arg(arg.section(QLatin1Char('='), 0, 0));
            return std::nullopt;
        }
    }
    if (o.out.isEmpty()) {
        error = QStringLiteral("corvane-window-shots: give the folder to write the pictures into");
        return std::nullopt;
    }
    // The standard sizes stand in only when no --size was given; a single --size replaces all
    // three.
    if (o.sizes.empty())
        o.sizes = {QSize(1200, 800), QSize(820, 600), QSize(1600, 1000)};
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    // The command line is read before the window system is asked for: --help and mistakes
    // are answered without a display.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    QString error;
    const std::optional<ShotOptions> parsed = parse(args, error);
    if (!parsed) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(error), usage);
        // Status 2 means the command line was refused; failures after this point return 1.
        return 2;
    }
    const ShotOptions &o = *parsed;
    QApplication qapp(argc, argv);
    if (!QDir().mkpath(o.out)) {
        std::fprintf(stderr, "corvane-window-shots: cannot make the folder %s\n", qPrintable(o.out));
        return 1;
    }

    applyDeskTheme(qapp);
    // Declared before the app and the shell, so it outlives them and the folder is removed only
    // after they are gone.
    QTemporaryDir settingsDir;
    const QString ini = settingsDir.filePath(QStringLiteral("corvane.ini"));
    if (o.uinput) {
        // The variables have to be set before OutputChoice::fromEnvironment and the CorvaneApp
        // constructor run below.
        qputenv("CORVANE_SIMULATE", "uinput");
        if (!o.uinput->isEmpty())
            qputenv("CORVANE_SIM_UINPUT", o.uinput->toUtf8());
    } else {
        qputenv("CORVANE_SIMULATE", "1");
    }

    // Another program on the port, for --port-taken.
    QTcpServer occupant;
    // With port 0 the system chooses one, and serverPort() below passes that same number to the
    // app so that the two collide. The socket stays open until main returns, which keeps the port
    // taken for every picture.
    if (o.portTaken && !occupant.listen(QHostAddress::AnyIPv4, o.port)) {
        std::fputs("corvane-window-shots: could not take the port\n", stderr);
        return 1;
    }
    CorvaneApp::Options options;
    options.server.port = o.portTaken ? occupant.serverPort() : o.port;
    options.portFromCommandLine = true;
    // The session entry goes to the temporary folder: the setting is shown, nothing is started.
    options.sessionStart = SessionStart(settingsDir.filePath(QStringLiteral("autostart")), QStringLiteral("corvane"));
    options.server.beaconHost = QHostAddress::LocalHost; // never a broadcast
    options.server.beaconPort = 9;
    options.server.systemDir = settingsDir.path(); // no outside programs run
    options.server.programDir = settingsDir.path();
    options.server.libraries = OutputChoice::fromEnvironment(QCoreApplication::applicationDirPath());
    // A factory, not one shared object: each call opens a new QSettings on the same temporary
    // file. The path is captured by value, and the same factory serves openSettings below.
    options.store = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
    options.seams.systemDir = settingsDir.path();
    options.seams.startProgram = [](const QString &, const QStringList &) {};
    options.seams.openUrl = [](const QUrl &) {};
    options.seams.openSettings = options.store;
    // options is moved from here and must not be read afterwards.
    CorvaneApp app(std::move(options));
    QWidget &window = app.window();
    DesktopShell shell(app);
    shell.start(false);
    // With the port taken, a counted start failure is the state to wait for, not a running server.
    // The wait keeps the event loop turning, which the start needs in order to get anywhere.
    if (o.portTaken) {
        (void)QTest::qWaitFor([&] { return app.server().setup().startFailures() > 0; }, 10000);
    } else if (!QTest::qWaitFor([&] { return app.server().running(); }, 10000)) {
        std::fputs("corvane-window-shots: the server did not start\n", stderr);
        return 1;
    }
    // Holds the sockets open until the pictures are taken; being declared after the app, they are
    // closed before it is destroyed.
    std::vector<std::unique_ptr<QWebSocket>> phones;
    // The port is asked of the server because o.port is 0 unless --port was given.
    const QString url = QStringLiteral("ws://127.0.0.1:%1/").arg(app.server().setup().port());
    const auto open = [&] {
        phones.push_back(std::make_unique<QWebSocket>());
        phones.back()->open(QUrl(url));
    };
    // One at a time, each allowed as the owner would.
    for (int i = 0; i < o.phones; ++i) {
        open();
        (void)QTest::qWaitFor(
            [&] {
                // The condition is polled, so a phone is allowed on whichever round it first
                // appears among the waiting ones.
                for (const WaitingPhone &phone : app.server().admission().waitingPhones())
                    app.server().admission().allowPhone(phone.id);
                // Capped at 4 because further phones are refused. For the sixth phone, i is 5 and
                // min(6, 4) is 4, which already holds, so the loop does not wait for a player who
                // will not come.
                return int(app.server().players().list().size()) == std::min(i + 1, 4);
            },
            5000);
    }
    // Only a warning: the pictures are still taken and the exit status stays 0.
    if (int(app.server().players().list().size()) != std::min(o.phones, 4))
        std::fprintf(stderr, "corvane-window-shots: not every phone joined; the pictures show fewer\n");
    // Each phone's link shows after the first ping's answer (pings go every 2 s).
    (void)QTest::qWaitFor([&] {
        const auto players = app.server().players().list();
        // True at once for an empty list, so a run without phones does not spend the five seconds
        // here.
        return std::all_of(players.begin(), players.end(), [](const PlayerPtr &p) { return p->link().ms.has_value(); });
    }, 5000);
    // Pages in a browser that give no device key: never remembered, so they wait (once
    // their time to say who they are has passed).
    for (int i = 0; i < o.waiting; ++i) {
        // The constructor's argument is the origin sent with the handshake, which is what makes
        // the connection look like a page in a browser.
        phones.push_back(std::make_unique<QWebSocket>(QStringLiteral("http://127.0.0.1:%1").arg(app.server().setup().port())));
        phones.back()->open(QUrl(url));
    }
    if (!QTest::qWaitFor([&] { return int(app.server().admission().waitingPhones().size()) == o.waiting; }, 5000))
        std::fprintf(stderr, "corvane-window-shots: not every phone waits; the pictures show fewer\n");

    for (QSize size : o.sizes) {
        window.resize(size);
        for (Page page : allPages) {
            app.screen().go(page);
            // A picture taken during the fade would show a page half drawn. If the fade overruns
            // two seconds the picture is taken anyway, after the warning.
            if (!QTest::qWaitFor([&] { return !app.screen().fading(); }, 2000))
                std::fprintf(stderr, "corvane-window-shots: a page change did not finish\n");
            QTest::qWait(300); // fills and highlights settle
            app.screen().scrollArea()->verticalScrollBar()->setValue(0); // each page from its top
            // For the keys page at 820 by 600 in folder "out" this gives "out/keys-820x600.png".
            const QString file = QStringLiteral("%1/%2-%3x%4.png")
                                     .arg(o.out, QLatin1String(pageName(page)))
                                     .arg(size.width())
                                     .arg(size.height());
            // grab() renders the widget itself rather than copying the screen, so it works on the
            // offscreen platform too. The format follows from the .png ending.
            if (!window.grab().save(file)) {
                std::fprintf(stderr, "corvane-window-shots: could not write %s\n", qPrintable(file));
                return 1;
            }
            // Standard output carries just the paths of saved pictures, one per line; the warnings
            // go to standard error, so a script can read the list.
            std::printf("%s\n", qPrintable(file));
        }
    }
    return 0;
}
