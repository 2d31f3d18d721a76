#include "headless_run.h"

#include "console.h"
#include "headless.h"
#include "key_mapping_service.h"
#include "settings_store.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTimer>

#include <memory>

namespace corvane {

namespace {
QCoro::Task<> runHeadlessTask(WsServer &server, HeadlessRunner &runner, KeyMappingService &keyMapping, bool &stopRequested)
{
    co_await keyMapping.load();
    // Awaited into a local, never inside the condition (see README, "Conventions").
    const bool began = co_await runner.begin();
    if (!began) {
        server.dispose();
        QCoreApplication::exit(1);
        co_return;
    }
    if (stopRequested) {
        co_await runner.end();
        server.dispose();
        QCoreApplication::exit(0);
    }
}
} // namespace

int runHeadless(const LaunchOptions &options)
{
    KeyMappingService keyMapping;
    WsServer::Options serverOptions;
    options.applyTo(serverOptions);
    serverOptions.settingsStore = [] {
        return openUserSettings();
    };
    serverOptions.libraries = OutputChoice::fromEnvironment(QCoreApplication::applicationDirPath());
    WsServer server(keyMapping, serverOptions);
    HeadlessRunner runner(server);
    if (options.newPairingKey)
        runner.renewPairingKey();
    if (options.ask)
        watchStandardInput([&runner](const QByteArray &text) { runner.answer(text); });

    bool stopRequested = false;
    bool started = false;
    installStopRequestHandler([&] {
        if (stopRequested)
            return;
        stopRequested = true;
        if (!started)
            return; // the start sequence ends first, then stops
        [](WsServer &s, HeadlessRunner &r) -> QCoro::Task<> {
            co_await r.end();
            s.dispose();
            QCoreApplication::exit(0);
        }(server, runner);
    });
    QTimer::singleShot(0, [&] {
        [](WsServer &s, HeadlessRunner &r, KeyMappingService &k, bool &stop, bool &started) -> QCoro::Task<> {
            co_await runHeadlessTask(s, r, k, stop);
            started = true;
        }(server, runner, keyMapping, stopRequested, started);
    });
    return QCoreApplication::exec();
}

} // namespace corvane
