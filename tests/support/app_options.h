#pragma once
// The application's options for a test: the loopback server (loopback_server.h), settings
// in a temporary store, and the screen's seams (screen_seams.h). Link corvane_app.
#include "corvane_app.h"
#include "loopback_server.h"
#include "screen_seams.h"

namespace corvane::test {

inline CorvaneApp::Options appOptions(QUdpSocket &beacon, const TempSettings &store, const QString &systemDir,
                                      const QString &programDir)
{
    CorvaneApp::Options o;
    o.server = loopbackOptions(beacon, systemDir, programDir);
    o.store = store.factory();
    o.seams = screenSeams(store, systemDir);
    return o;
}

} // namespace corvane::test
