#pragma once
// Routes what the phones and the test controller send to the outputs: states to the
// virtual controllers and, through the key bindings, to the keyboard (one key union over
// every source); mouse messages to the shared mouse.
#include "connected_player.h"
#include "corvane_state.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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
    void _syncKeys();
    void _applyPending();
    // Sends a state to a source's virtual controller unless the mode is keyboard only.
    void _feedPad(const std::shared_ptr<VirtualPad> &pad, const CorvaneState &state);
    void _setLastState(const CorvaneState &state, bool notify = true);
    // What the router keeps of one phone.
    struct Phone {
        const ConnectedPlayer *player = nullptr;
        CorvaneState state; // the last one applied
        // The newest state not yet applied, and the router's turn in which this phone
        // last had a state applied at once.
        std::optional<CorvaneState> pending;
        std::uint64_t appliedInTurn = 0;
        // Mouse buttons this phone pressed and has not let go, undone when it leaves.
        bool leftHeld = false;
        bool rightHeld = false;
        // Motion below a whole pixel not sent yet, so that slow strokes add up.
        double mouseRestX = 0.0;
        double mouseRestY = 0.0;
    };
    // Shared, so that a phone let go while its own message is handled stays whole until
    // the handling ends.
    using PhonePtr = std::shared_ptr<Phone>;

    // The phone's record; none before its first message.
    const PhonePtr *_find(const ConnectedPlayer *player) const;
    // The record of a phone on the roster, made at its first message; none once it has left.
    PhonePtr _phoneOf(const PlayerPtr &player);
    void _applyPlayer(const PlayerPtr &player, Phone &phone, const CorvaneState &state);
    void _releaseMouseOf(const Phone &phone);

    KeyMappingService &m_keyMapping;
    VigemService &m_vigem;
    KeyboardService &m_keyboard;
    MouseService &m_mouse;
    const PlayerRoster &m_roster;

    bool m_turnScheduled = false;
    std::uint64_t m_turn = 1;
    std::size_t m_firstTurn = 0; // who goes first on the next turn
    std::vector<PhonePtr> m_phones; // the players that sent anything since they joined
    PlayerPtr m_lastPlayer;
    std::shared_ptr<VirtualPad> m_testPad;
    CorvaneState m_testState;
    CorvaneState m_lastState;
};

} // namespace corvane
