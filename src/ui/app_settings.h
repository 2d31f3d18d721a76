#pragma once

#include "phone_limits.h"
#include "session_start.h"

#include <QObject>
#include <QSettings>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// The window's own settings, and those shared with the phone-side client. Kept in the
// settings store when one is given (the user's settings), else for this run only.
class AppSettings : public QObject {
    Q_OBJECT
public:
    using StoreFactory = std::function<std::unique_ptr<QSettings>()>;

    static inline const QString keepInTrayKey = QStringLiteral("keep_in_tray");
    static inline const QString portKey = QStringLiteral("port");

    // sessionStart: how the program is started with the session; none: not offered.
    explicit AppSettings(StoreFactory store = {}, std::optional<SessionStart> sessionStart = std::nullopt,
                         QObject *parent = nullptr);

    // Factor applied to each finger movement on the phone's touchpad before it is sent.
    double touchpadSensitivity() const { return m_touchpadSensitivity; }
    void setTouchpadSensitivity(double value);

    // Closing the window leaves the program running in the tray. Off by default.
    bool keepInTray() const { return m_keepInTray; }
    void setKeepInTray(bool on);
    // Whether there is a tray to keep it in (the host says so); without one the setting
    // is not offered.
    bool trayAvailable() const { return m_trayAvailable; }
    void setTrayAvailable(bool available);

    // The program starts with the user's session, in the tray. Read from the session's
    // own entry, which is the setting: removed by hand, it is off here too.
    bool sessionStartOffered() const { return m_sessionStart.has_value(); }
    bool startWithSession() const;
    bool setStartWithSession(bool on, QString *error = nullptr);

    // The port the window's server listens on, chosen when the usual one was taken;
    // 0: none chosen. The command line's --port wins over it.
    quint16 chosenPort() const { return m_chosenPort; }
    void setChosenPort(quint16 port);

    void dispose() {}

signals:
    void changed();

private:
    void _store(const QString &key, const QVariant &value);

    StoreFactory m_store;
    std::optional<SessionStart> m_sessionStart;
    double m_touchpadSensitivity = defaultTouchpadSensitivity;
    bool m_keepInTray = false;
    bool m_trayAvailable = false;
    quint16 m_chosenPort = 0;
};

} // namespace corvane
