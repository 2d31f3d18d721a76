#pragma once

#include <QWidget>

namespace corvane {

class AppSettings;
class DeskLabel;
class PageHost;
class ToggleSwitch;

// "ON THIS PC": keep running in the tray when the window is closed, and start with the
// user's session. Each row only where the desktop offers it; follows the settings.
class DesktopSettings : public QWidget {
    Q_OBJECT
public:
    DesktopSettings(AppSettings &settings, PageHost &host, QWidget *parent = nullptr);

    void refresh();
    ToggleSwitch *traySwitch() const { return m_tray; }
    ToggleSwitch *sessionSwitch() const { return m_session; }

private:
    AppSettings &m_settings;
    PageHost &m_host;
    QWidget *m_trayRow;
    QWidget *m_divider;
    QWidget *m_sessionRow;
    ToggleSwitch *m_tray;
    ToggleSwitch *m_session;
};

} // namespace corvane
