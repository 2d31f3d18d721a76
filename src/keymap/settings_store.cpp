/*
 * Picks the settings location anew on each call: a non-empty CORVANE_SETTINGS_DIR selects an INI
 * file below it; unset and empty both select the platform's native store.
 */
#include "settings_store.h"

#include <QDir>

namespace corvane {

std::unique_ptr<QSettings> openUserSettings()
{
    const QString dir = qEnvironmentVariable("CORVANE_SETTINGS_DIR");
    if (!dir.isEmpty())
        return std::make_unique<QSettings>(QDir(dir).filePath(QStringLiteral("Corvane/Corvane Server.conf")),
                                           QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Corvane"), QStringLiteral("Corvane Server"));
}

} // namespace corvane
