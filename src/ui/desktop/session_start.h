#pragma once
// Starting the window with the user's session, the platform's own way: an entry in the
// XDG autostart folder on Linux, a value under the current user's Run key on Windows.
// One file per OS (session_start_linux.cpp, session_start_win32.cpp).
#include <QString>

namespace corvane {

class SessionStart {
public:
    // location: the autostart folder (Linux) or the registry key (Windows); empty: the
    // user's own. program: what is started, with --tray; empty: this program.
    explicit SessionStart(QString location = {}, QString program = {});

    bool enabled() const;
    // Writes or removes the entry; false with a reason when that could not be done.
    bool setEnabled(bool on, QString *error = nullptr);

    // Where the entry is kept, for messages and tests.
    QString location() const { return m_location; }
    // The command the entry starts.
    QString command() const;

    static QString defaultLocation();
    static inline const QString trayArgument = QStringLiteral("--tray");

private:
    QString m_location;
    QString m_program;
};

} // namespace corvane
