#pragma once
// Where the user's settings live: QSettings, organisation "Corvane", application
// "Corvane Server" (the registry on Windows, an INI file under the XDG config folder on
// Linux). CORVANE_SETTINGS_DIR=DIR puts them in the INI file DIR/Corvane/Corvane Server.conf
// instead, on both systems: the tests run each program with settings of its own (on
// Windows, XDG_CONFIG_HOME means nothing and the registry is shared).
#include <QSettings>

#include <memory>

namespace corvane {

std::unique_ptr<QSettings> openUserSettings();

} // namespace corvane
