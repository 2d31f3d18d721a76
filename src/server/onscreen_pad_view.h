#pragma once
// The server's side of the window's on-screen pad (the Test Controller page): the states
// it composes drive a virtual pad of its own, as a phone's would; a game's rumble on that
// pad comes back to its motors; and the phones' latest state is shown on it. WsServer
// hands it out (WsServer::onscreenPad()).
#include "corvane_state.h"

#include <QObject>

namespace corvane {

class OnscreenPadView : public QObject {
    Q_OBJECT
public:
    // A state the on-screen pad composed: to its virtual pad (made on the first one) and
    // the mapped keys. Ignored while the server is stopped.
    virtual void apply(const CorvaneState &state) = 0;
    // The on-screen pad is left: its keys are released and its virtual pad removed.
    virtual void release() = 0;
    // Whether it has a virtual pad to drive, or could get one now (phones may hold all of them).
    virtual bool available() const = 0;
    // What a game plays on its motors now (both 0 without a virtual pad).
    virtual Rumble rumble() const = 0;
    // The state most recently applied from any phone (neutral once that phone left).
    virtual const CorvaneState &lastState() const = 0;

signals:
    // available() may have changed: a start or stop, a player came or went, a driver
    // installation.
    void changed();
    void rumbleChanged(const corvane::Rumble &rumble);
    void lastStateChanged(const corvane::CorvaneState &state);

protected:
    using QObject::QObject;
};

} // namespace corvane
