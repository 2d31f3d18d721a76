#pragma once

#include "app_settings.h"
#include "page_context.h"
#include "server_screen.h"
#include "ws_server.h"

#include <QObject>
#include <QWidget>

#include <memory>

namespace corvane {

class KeyMappingService;

// The root of the application: creates the three shared objects on first use, hands
// them to the screen and its pages by reference, and disposes of them at exit.
class CorvaneApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        WsServer::Options server;                  // port, beacon, folders, output libraries
        KeyMappingService::StoreFactory store;     // empty: the user's settings
        ServerScreen::Seams seams;                 // outside programs and the browser
        PageFactory pages;                         // empty: the app's own page bodies
        // The port was given on the command line: it wins over the one chosen in the window.
        bool portFromCommandLine = false;
        // How the program starts with the session; none: not offered (tests).
        std::optional<SessionStart> sessionStart;
    };

    CorvaneApp();
    explicit CorvaneApp(Options options, QObject *parent = nullptr);
    ~CorvaneApp() override;

    // The shared objects, each created the first time it is asked for.
    KeyMappingService &keyMapping();
    WsServer &server();
    AppSettings &settings();

    // The main window: "Corvane Server", at (100, 80), 1200 × 800, at least 820 × 600,
    // holding the ServerScreen. Created once; owned by the app.
    QWidget &window();
    ServerScreen &screen();
    // The window's place, size and minimum are those of its frame (title bar and borders
    // included), as a Windows program's are; Qt places and sizes the client area, so the
    // host hands over the frame's margins once the native window exists.
    void fitFrame(const QMargins &frame);

    static constexpr QPoint windowOrigin{100, 80};
    static constexpr QSize windowSize{1200, 800};
    static constexpr QSize windowMinimum{820, 600};

private:
    // The settings store: the one given, else the user's settings.
    KeyMappingService::StoreFactory _store() const;

    Options m_options;
    std::unique_ptr<KeyMappingService> m_keyMapping;
    std::unique_ptr<WsServer> m_server;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<QWidget> m_window;
    ServerScreen *m_screen = nullptr;
};

// The bodies of the four pages. Each page's class is built here.
QWidget *makePageBody(Page page, PageContext &context);

} // namespace corvane
