/*
 * Holds the window's settings in memory and tells listeners through changed(). The constructor
 * loads the tray choice and the port from the store, and their setters write each new value back
 * at once. Starting with the session is the exception: it is not cached here but asked of
 * SessionStart each time.
 */
#include "app_settings.h"

namespace corvane {

AppSettings::AppSettings(StoreFactory store, std::optional<SessionStart> sessionStart, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_sessionStart(std::move(sessionStart))
{
    if (!m_store)
        return;
    const auto settings = m_store();
    m_keepInTray = settings->value(keepInTrayKey, false).toBool();
    bool ok = false;
    const uint port = settings->value(portKey, 0).toUInt(&ok);
    // Checked before narrowing, as 70000 would otherwise wrap to port 4464; text that is no number
    // also gives 0, meaning none chosen.
    m_chosenPort = ok && port <= 65535 ? quint16(port) : 0;
}

void AppSettings::_store(const QString &key, const QVariant &value)
{
    if (!m_store)
        return;
    const auto settings = m_store();
    settings->setValue(key, value);
    settings->sync();
}

void AppSettings::setTouchpadSensitivity(double value)
{
    if (value == m_touchpadSensitivity)
        return;
    m_touchpadSensitivity = value;
    emit changed();
}

void AppSettings::setKeepInTray(bool on)
{
    if (on == m_keepInTray)
        return;
    m_keepInTray = on;
    _store(keepInTrayKey, on);
    emit changed();
}

void AppSettings::setTrayAvailable(bool available)
{
    if (available == m_trayAvailable)
        return;
    m_trayAvailable = available;
    emit changed();
}

bool AppSettings::startWithSession() const { return m_sessionStart && m_sessionStart->enabled(); }

bool AppSettings::setStartWithSession(bool on, QString *error)
{
    if (!m_sessionStart)
        return false;
    const bool ok = m_sessionStart->setEnabled(on, error);
    // Emitted on failure too, so that a switch already flipped by the user can read the real state
    // again.
    emit changed();
    return ok;
}

void AppSettings::setChosenPort(quint16 port)
{
    if (port == m_chosenPort)
        return;
    m_chosenPort = port;
    _store(portKey, port);
    emit changed();
}

} // namespace corvane
