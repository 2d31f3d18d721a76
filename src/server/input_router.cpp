#include "input_router.h"

#include "corvane_buttons.h"

#include "key_mapping_service.h"
#include "keyboard_service.h"
#include "mouse_service.h"
#include "player_roster.h"
#include "vigem_service.h"

#include <QAbstractEventDispatcher>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {
// Whether a state presses or releases any button compared with the one applied now.
bool changesAButton(const CorvaneState &next, const CorvaneState &now)
{
    for (const auto &button : corvaneButtons)
        if (next.*(button.member) != now.*(button.member))
            return true;
    return false;
}

// The whole pixels to send now for a phone's motion plus what it left over; the rest
// (under half a pixel either way) waits for its next message. Rounded as always:
// halves away from zero.
double wholePixels(double motion, double &rest)
{
    if (!std::isfinite(motion))
        return motion; // refused further on; the rest is kept
    const double total = rest + motion;
    const double whole = std::round(total);
    rest = total - whole;
    return whole;
}
} // namespace

InputRouter::InputRouter(KeyMappingService &keyMapping, VigemService &vigem, KeyboardService &keyboard,
                         MouseService &mouse, const PlayerRoster &roster, QObject *parent)
    : QObject(parent), m_keyMapping(keyMapping), m_vigem(vigem), m_keyboard(keyboard), m_mouse(mouse), m_roster(roster)
{
    // A turn also ends when the event loop goes to sleep with nothing left waiting: the
    // next message from any phone then goes out at once. (Asking for a queued call after
    // each message would cost a wake-up of the loop every time.)
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ++m_turn; });
}

void InputRouter::routeMouse(const PlayerPtr &player, const MouseDelta &delta)
{
    // A state this phone sent before the mouse message still goes out first, so a
    // phone's input keeps its order.
    if (auto state = std::exchange(player->m_pending, std::nullopt))
        _applyPlayer(player, *state);
    if (delta.ld)
        player->m_leftHeld = *delta.ld;
    if (delta.rd)
        player->m_rightHeld = *delta.rd;
    MouseDelta whole = delta;
    whole.dx = wholePixels(delta.dx, player->m_mouseRestX);
    whole.dy = wholePixels(delta.dy, player->m_mouseRestY);
    m_mouse.handle(whole);
}

void InputRouter::routeState(const PlayerPtr &player, const CorvaneState &state)
{
    if (player->m_pending) {
        if (changesAButton(*player->m_pending, player->m_state))
            _applyPlayer(player, *std::exchange(player->m_pending, std::nullopt));
        player->m_pending = state;
    } else if (player->m_appliedInTurn != m_turn) {
        player->m_appliedInTurn = m_turn;
        _applyPlayer(player, state);
    } else {
        player->m_pending = state;
    }
    if (player->m_pending && !m_turnScheduled) {
        m_turnScheduled = true;
        QMetaObject::invokeMethod(this, &InputRouter::_applyPending, Qt::QueuedConnection);
    }
}

void InputRouter::_applyPending()
{
    m_turnScheduled = false;
    ++m_turn;
    const std::vector<PlayerPtr> players = m_roster.list();
    if (players.empty())
        return;
    // One state per phone per turn, starting with a different phone each turn.
    const std::size_t first = m_firstTurn++ % players.size();
    for (std::size_t i = 0; i < players.size(); ++i) {
        const PlayerPtr &player = players[(first + i) % players.size()];
        if (auto state = std::exchange(player->m_pending, std::nullopt); state && m_roster.contains(player.get())) {
            player->m_appliedInTurn = m_turn;
            _applyPlayer(player, *state);
        }
    }
}

void InputRouter::_feedPad(const std::shared_ptr<VirtualPad> &pad, const CorvaneState &state)
{
    if (pad && m_keyMapping.mode() != OutputMode::keyboard)
        m_vigem.update(pad, state);
}

void InputRouter::_applyPlayer(const PlayerPtr &player, const CorvaneState &state)
{
    player->m_state = state;
    _feedPad(player->m_pad, state);
    _syncKeys();
    m_lastPlayer = player;
    _setLastState(state);
}

void InputRouter::testUpdate(const CorvaneState &state)
{
    if (!m_testPad)
        m_testPad = m_vigem.addPad();
    m_testState = state;
    _feedPad(m_testPad, state);
    _syncKeys();
}

void InputRouter::releaseTestPad()
{
    // Also without a pad: the keys the test controller holds must not stay down.
    auto pad = std::exchange(m_testPad, nullptr);
    m_testState = CorvaneState{};
    if (pad)
        m_vigem.removePad(pad);
    _syncKeys();
}

void InputRouter::_setLastState(const CorvaneState &state, bool notify)
{
    m_lastState = state;
    if (notify)
        emit lastStateChanged(m_lastState);
}

void InputRouter::_syncKeys()
{
    std::vector<const KeyDef *> wanted;
    if (m_keyMapping.mode() != OutputMode::controller) {
        auto add = [&](const CorvaneState &state) {
            for (const KeyDef *key : m_keyMapping.keysFor(state))
                if (std::find(wanted.begin(), wanted.end(), key) == wanted.end())
                    wanted.push_back(key);
        };
        for (const PlayerPtr &player : m_roster.list())
            add(player->m_state);
        add(m_testState);
    }
    m_keyboard.sync(wanted);
}

// Undoes the mouse buttons only this phone holds; the mouse itself is shared.
void InputRouter::_releaseMouseOf(const ConnectedPlayer &player)
{
    const auto &players = m_roster.list();
    auto othersHold = [&](bool ConnectedPlayer::*held) {
        return std::any_of(players.begin(), players.end(),
                           [&](const PlayerPtr &p) { return p.get() != &player && (*p).*held; });
    };
    if (player.m_leftHeld && !othersHold(&ConnectedPlayer::m_leftHeld) && m_mouse.leftHeld())
        m_mouse.leftUp();
    if (player.m_rightHeld && !othersHold(&ConnectedPlayer::m_rightHeld) && m_mouse.rightHeld())
        m_mouse.rightUp();
}

void InputRouter::playerGone(const PlayerPtr &player)
{
    _releaseMouseOf(*player);
    player->m_leftHeld = player->m_rightHeld = false;
    _syncKeys();
    if (m_lastPlayer == player) {
        m_lastPlayer.reset();
        _setLastState(CorvaneState{});
    }
}

void InputRouter::onOutputSettingsChanged(bool running)
{
    m_keyboard.releaseAll();
    if (!running)
        return;
    for (const PlayerPtr &player : m_roster.list())
        if (player->m_pad)
            m_vigem.update(player->m_pad, CorvaneState{});
    if (m_testPad)
        m_vigem.update(m_testPad, CorvaneState{});
}

void InputRouter::releaseAll()
{
    if (auto pad = std::exchange(m_testPad, nullptr))
        m_vigem.removePad(pad);
    m_testState = CorvaneState{};
    if (m_mouse.leftHeld())
        m_mouse.leftUp();
    if (m_mouse.rightHeld())
        m_mouse.rightUp();
    m_keyboard.releaseAll();
    m_lastPlayer.reset();
    _setLastState(CorvaneState{});
}

void InputRouter::reset(bool notify)
{
    m_lastPlayer.reset();
    m_testPad.reset();
    m_testState = CorvaneState{};
    _setLastState(CorvaneState{}, notify);
}

} // namespace corvane
