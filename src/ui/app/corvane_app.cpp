#include "corvane_app.h"

#include "icons.h"
#include "key_mapping_service.h"
#include "palette.h"
#include "settings_store.h"

#include <QLocale>
#include <QVBoxLayout>

namespace corvane {

CorvaneApp::CorvaneApp() : CorvaneApp(Options{}) {}

CorvaneApp::CorvaneApp(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    if (!m_options.pages)
        m_options.pages = makePageBody;
    // Fixed English texts; numbers and dates as in the United States.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

CorvaneApp::~CorvaneApp()
{
    // The window and its pages refer to the shared objects: they go first.
    m_window.reset();
    // Tests the pointers instead of calling the accessors, which would create objects nobody had
    // asked for.
    if (m_server)
        m_server->dispose();
    if (m_settings)
        m_settings->dispose();
    // The server refers to the key mapping, so it must go first.
    m_server.reset();
    m_settings.reset();
    m_keyMapping.reset();
}

KeyMappingService &CorvaneApp::keyMapping()
{
    if (!m_keyMapping) {
        m_keyMapping = std::make_unique<KeyMappingService>(m_options.store);
        m_keyMapping->load(); // not awaited: it notifies when done
    }
    return *m_keyMapping;
}

WsServer &CorvaneApp::server()
{
    if (!m_server) {
        WsServer::Options options = m_options.server;
        // The port chosen in the window when the usual one was taken, unless told otherwise.
        if (!m_options.portFromCommandLine && settings().chosenPort() != 0)
            options.port = settings().chosenPort();
        // Who may play is kept with the other settings.
        if (!options.settingsStore)
            options.settingsStore = _store();
        m_server = std::make_unique<WsServer>(keyMapping(), options);
    }
    return *m_server;
}

AppSettings &CorvaneApp::settings()
{
    if (!m_settings)
        m_settings = std::make_unique<AppSettings>(_store(), m_options.sessionStart);
    return *m_settings;
}

QWidget &CorvaneApp::window()
{
    if (!m_window) {
        m_window = std::make_unique<QWidget>();
        m_window->setWindowTitle(QStringLiteral("Corvane Server"));
        m_window->setWindowIcon(icons::brandIcon());
        m_window->setMinimumSize(windowMinimum);
        m_window->setGeometry(QRect(windowOrigin, windowSize));
        // Dark from the very first paint: no white flash.
        QPalette pal = m_window->palette();
        pal.setColor(QPalette::Window, palette::background);
        m_window->setPalette(pal);
        m_window->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the screen; m_screen is only a shortcut to it.
        m_screen = new ServerScreen(server(), keyMapping(), settings(), m_options.pages, m_options.seams,
                                    m_window.get());
        layout->addWidget(m_screen);
    }
    return *m_window;
}

// With margins of 8 left, right and below and 31 above, the client area goes to (108, 111) with
// 1184 × 761, and its minimum is 804 × 561.
void CorvaneApp::fitFrame(const QMargins &frame)
{
    QWidget &w = window();
    const QSize border(frame.left() + frame.right(), frame.top() + frame.bottom());
    w.setMinimumSize(windowMinimum - border);
    w.setGeometry(QRect(windowOrigin + QPoint(frame.left(), frame.top()), windowSize - border));
}

KeyMappingService::StoreFactory CorvaneApp::_store() const
{
    if (m_options.store)
        return m_options.store;
    return [] { return openUserSettings(); };
}

ServerScreen &CorvaneApp::screen()
{
    // Called for its effect: m_screen is null until the window exists.
    window();
    return *m_screen;
}

} // namespace corvane
