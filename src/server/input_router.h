#pragma once
// Routes what the phones and the test controller send to the outputs: states to the
// virtual controllers and, through the key bindings, to the keyboard (one key union over
// every source); mouse messages to the shared mouse.
#include "connected_player.h"
#include "corvane_state.h"

#include <QObject>

#include <memory>
#include <string_view>

namespace corvane {

class KeyMappingService;
class KeyboardService;
class MouseService;
class PlayerRoster;
class VirtualPad;
class VigemService;

class InputRouter : public QObject {
    Q_OBJECT
public:
    InputRouter(KeyMappingService &keyMapping, VigemService &vigem, KeyboardService &keyboard,
                MouseService &mouse, const PlayerRoster &roster, QObject *parent = nullptr);

    // A phone's messages, as the server's dispatch hands them on (wire_messages.h). A
    // phone's first state in a turn goes out at once; a further one waits for the next
    // turn as the phone's newest, so a phone that sends faster than states can be applied
    // takes turns with the others. A waiting state is merged away by a newer one only
    // when it changes no button: every press and release reaches the outputs, however
    // fast they come.
    void routeState(const PlayerPtr &player, const CorvaneState &state);
    void routeMouse(const PlayerPtr &player, const MouseDelta &delta);
    // After a player left the roster: what only it held is let go.
    void playerGone(const PlayerPtr &player);

    // The test controller: one more source of states, with its own virtual controller.
    void testUpdate(const CorvaneState &state);
    void releaseTestPad();
    // The bridge was torn down as a whole; the test pad went with it.
    void forgetTestPad() { m_testPad.reset(); }
    bool hasTestPad() const { return m_testPad != nullptr; }
    const std::shared_ptr<VirtualPad> &testPad() const { return m_testPad; }

    void onOutputSettingsChanged(bool running);

    // Lets go of everything at once (the server stops): the test pad is unplugged, the
    // mouse buttons come up and every key is released.
    void releaseAll();

    // Back to the start: no sources, neutral states. notify: tell lastState's listeners.
    void reset(bool notify);

    const CorvaneState &lastState() const { return m_lastState; }

signals:
    void lastStateChanged(const corvane::CorvaneState &state);

private:
    void _applyPlayer(const PlayerPtr &player, const CorvaneState &state);
    void _syncKeys();
    void _applyPending();
    // Sends a state to a source's virtual controller unless the mode is keyboard only.
    void _feedPad(const std::shared_ptr<VirtualPad> &pad, const CorvaneState &state);
    void _setLastState(const CorvaneState &state, bool notify = true);
    void _releaseMouseOf(const ConnectedPlayer &player);

    KeyMappingService &m_keyMapping;
    VigemService &m_vigem;
    KeyboardService &m_keyboard;
    MouseService &m_mouse;
    const PlayerRoster &m_roster;

    bool m_turnScheduled = false;
    std::uint64_t m_turn = 1;
    std::size_t m_firstTurn = 0; // who goes first on the next turn
    PlayerPtr m_lastPlayer;
    std::shared_ptr<VirtualPad> m_testPad;
    CorvaneState m_testState;
    CorvaneState m_lastState;
};

} // namespace corvane
