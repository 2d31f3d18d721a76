#pragma once
// The main screen's outside world for a test: programs and the browser fail the test
// unless the test records them, and settings go to a temporary store.
#include "server_screen.h"
#include "test_settings.h"

#include <gtest/gtest.h>

namespace corvane::test {

inline ServerScreen::Seams screenSeams(const TempSettings &store, const QString &systemDir)
{
    ServerScreen::Seams s;
    s.systemDir = systemDir;
    s.startProgram = [](const QString &, const QStringList &) { ADD_FAILURE() << "program started"; };
    s.openUrl = [](const QUrl &) { ADD_FAILURE() << "browser opened"; };
    s.openSettings = store.factory();
    return s;
}

} // namespace corvane::test
