/*
 * Turns starting with the session on and off through one named value under the Run key. The
 * value's presence is the setting, and its data is the command line to start.
 */
#include "session_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace corvane {

namespace {
// The value's name under the Run key.
const QString valueName = QStringLiteral("Corvane Server");
} // namespace

SessionStart::SessionStart(QString location, QString program)
    : m_location(location.isEmpty() ? defaultLocation() : std::move(location)),
      m_program(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program))
{
}

QString SessionStart::defaultLocation()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

// The path is always quoted: the Run key's command line is split at spaces otherwise.
QString SessionStart::command() const
{
    // Qt gives paths with forward slashes, so they are converted: C:/My Apps/a.exe becomes "C:\My
    // Apps\a.exe" --tray.
    return QLatin1Char('"') + QDir::toNativeSeparators(m_program) + QStringLiteral("\" ") + trayArgument;
}

bool SessionStart::enabled() const
{
    const QSettings key(m_location, QSettings::NativeFormat);
    return key.contains(valueName);
}

bool SessionStart::setEnabled(bool on, QString *error)
{
    QSettings key(m_location, QSettings::NativeFormat);
    // Turning it on again overwrites the value with the current program path.
    if (on)
        key.setValue(valueName, command());
    else
        key.remove(valueName);
    // The status is read after the sync, so that an error met while writing is included.
    key.sync();
    if (key.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("%1 could not be changed").arg(m_location);
        return false;
    }
    return true;
}

} // namespace corvane
