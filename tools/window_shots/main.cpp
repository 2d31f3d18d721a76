// corvane-window-shots: pictures of the window, one per page and size, for looking at.
//
//   corvane-window-shots OUT_DIR [--port N] [--phones N] [--waiting N]
//
// Opens the real window (all four pages, the connection server on loopback with the
// simulated devices, beacon to 127.0.0.1:9, settings in a temporary folder), and saves
// OUT_DIR/<page>-<width>x<height>.png at 1200×800, 860×600 and 1600×1000. Run it under
// xvfb-run or with QT_QPA_PLATFORM=offscreen.
#include "corvane_app.h"
#include "desk_theme.h"
#include "output_libraries.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <cstdio>
#include <memory>
#include <vector>

using namespace corvane;

namespace {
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
} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fputs("usage: corvane-window-shots OUT_DIR [--port N] [--phones N] [--waiting N]\n", stderr);
        return 2;
    }
    const QString out = args[1];
    const qsizetype portAt = args.indexOf(QStringLiteral("--port"));
    const qsizetype phonesAt = args.indexOf(QStringLiteral("--phones"));
    const quint16 port = portAt > 0 && portAt + 1 < args.size() ? quint16(args[portAt + 1].toUInt()) : 0;
    const int phoneCount = phonesAt > 0 && phonesAt + 1 < args.size() ? args[phonesAt + 1].toInt() : 0;
    // Phones left waiting for the owner's answer (new phones are asked about).
    const qsizetype waitingAt = args.indexOf(QStringLiteral("--waiting"));
    const int waitingCount = waitingAt > 0 && waitingAt + 1 < args.size() ? args[waitingAt + 1].toInt() : 0;
    QDir().mkpath(out);

    applyDeskTheme(qapp);
    QTemporaryDir settingsDir;
    const QString ini = settingsDir.filePath(QStringLiteral("corvane.ini"));
    qputenv("CORVANE_SIMULATE", "1");

    CorvaneApp::Options options;
    options.server.port = port;
    options.server.beaconHost = QHostAddress::LocalHost; // never a broadcast
    options.server.beaconPort = 9;
    options.server.systemDir = settingsDir.path(); // no outside programs run
    options.server.programDir = settingsDir.path();
    options.server.libraries = OutputLibraries::fromEnvironment(QCoreApplication::applicationDirPath());
    options.store = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
    options.seams.systemDir = settingsDir.path();
    options.seams.startProgram = [](const QString &, const QStringList &) {};
    options.seams.openUrl = [](const QUrl &) {};
    options.seams.openSettings = options.store;
    CorvaneApp app(std::move(options));
    QWidget &window = app.window();
    window.show();
    if (!QTest::qWaitFor([&] { return app.server().running(); }, 10000)) {
        std::fputs("corvane-window-shots: the server did not start\n", stderr);
        return 1;
    }
    std::vector<std::unique_ptr<QWebSocket>> phones;
    const QString url = QStringLiteral("ws://127.0.0.1:%1/").arg(app.server().port());
    const auto open = [&] {
        phones.push_back(std::make_unique<QWebSocket>());
        phones.back()->open(QUrl(url));
    };
    // One at a time, each allowed as the owner would.
    for (int i = 0; i < phoneCount; ++i) {
        open();
        (void)QTest::qWaitFor(
            [&] {
                for (const WaitingPhone &phone : app.server().waitingPhones())
                    app.server().allowPhone(phone.id);
                return int(app.server().players().size()) == i + 1;
            },
            5000);
    }
    if (int(app.server().players().size()) != phoneCount)
        std::fprintf(stderr, "corvane-window-shots: not every phone joined; the pictures show fewer\n");
    // Pages in a browser that give no device key: never remembered, so they wait (once
    // their time to say who they are has passed).
    for (int i = 0; i < waitingCount; ++i) {
        phones.push_back(std::make_unique<QWebSocket>(QStringLiteral("http://127.0.0.1:%1").arg(app.server().port())));
        phones.back()->open(QUrl(url));
    }
    if (!QTest::qWaitFor([&] { return int(app.server().waitingPhones().size()) == waitingCount; }, 5000))
        std::fprintf(stderr, "corvane-window-shots: not every phone waits; the pictures show fewer\n");

    for (QSize size : {QSize(1200, 800), QSize(860, 600), QSize(1600, 1000)}) {
        window.resize(size);
        for (Page page : allPages) {
            app.screen().go(page);
            if (!QTest::qWaitFor([&] { return !app.screen().fading(); }, 2000))
                std::fprintf(stderr, "corvane-window-shots: a page change did not finish\n");
            QTest::qWait(300); // fills and highlights settle
            const QString file = QStringLiteral("%1/%2-%3x%4.png")
                                     .arg(out, QLatin1String(pageName(page)))
                                     .arg(size.width())
                                     .arg(size.height());
            if (!window.grab().save(file)) {
                std::fprintf(stderr, "corvane-window-shots: could not write %s\n", qPrintable(file));
                return 1;
            }
            std::printf("%s\n", qPrintable(file));
        }
    }
    return 0;
}
