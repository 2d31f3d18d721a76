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

const InputRouter::PhonePtr *InputRouter::_find(const ConnectedPlayer *player) const
{
    for (const PhonePtr &phone : m_phones)
        if (phone->player == player)
            return &phone;
    return nullptr;
}

InputRouter::PhonePtr InputRouter::_phoneOf(const PlayerPtr &player)
{
    if (const PhonePtr *known = _find(player.get()))
        return *known;
    if (!m_roster.contains(player.get()))
        return nullptr; // it has left: nothing of it reaches an output
    PhonePtr phone = m_phones.emplace_back(std::make_shared<Phone>());
    phone->player = player.get();
    return phone;
}

void InputRouter::routeMouse(const PlayerPtr &player, const MouseDelta &delta)
{
    const PhonePtr phone = _phoneOf(player);
    if (!phone)
        return;
    // A state this phone sent before the mouse message still goes out first, so a
    // phone's input keeps its order.
    if (auto state = std::exchange(phone->pending, std::nullopt))
        _applyPlayer(player, *phone, *state);
    if (delta.ld)
        phone->leftHeld = *delta.ld;
    if (delta.rd)
        phone->rightHeld = *delta.rd;
    MouseDelta whole = delta;
    whole.dx = wholePixels(delta.dx, phone->mouseRestX);
    whole.dy = wholePixels(delta.dy, phone->mouseRestY);
    m_mouse.handle(whole);
}

void InputRouter::routeState(const PlayerPtr &player, const CorvaneState &state)
{
    const PhonePtr phone = _phoneOf(player);
    if (!phone)
        return;
    if (phone->pending) {
        if (changesAButton(*phone->pending, phone->state))
            _applyPlayer(player, *phone, *std::exchange(phone->pending, std::nullopt));
        phone->pending = state;
    } else if (phone->appliedInTurn != m_turn) {
        phone->appliedInTurn = m_turn;
        _applyPlayer(player, *phone, state);
    } else {
        phone->pending = state;
    }
    if (phone->pending && !m_turnScheduled) {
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
        const PhonePtr *known = _find(player.get());
        if (!known)
            continue;
        const PhonePtr phone = *known;
        if (auto state = std::exchange(phone->pending, std::nullopt); state && m_roster.contains(player.get())) {
            phone->appliedInTurn = m_turn;
            _applyPlayer(player, *phone, *state);
        }
    }
}

void InputRouter::_feedPad(const std::shared_ptr<VirtualPad> &pad, const CorvaneState &state)
{
    if (pad && m_keyMapping.mode() != OutputMode::keyboard)
        m_vigem.update(pad, state);
}

void InputRouter::_applyPlayer(const PlayerPtr &player, Phone &phone, const CorvaneState &state)
{
    phone.state = state;
    _feedPad(m_roster.padOf(*player), state);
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
        for (const PlayerPtr &player : m_roster.list()) {
            const PhonePtr *phone = _find(player.get());
            add(phone ? (*phone)->state : CorvaneState{});
        }
        add(m_testState);
    }
    m_keyboard.sync(wanted);
}

// Undoes the mouse buttons only this phone holds; the mouse itself is shared.
void InputRouter::_releaseMouseOf(const Phone &phone)
{
    auto othersHold = [&](bool Phone::*held) {
        return std::any_of(m_phones.begin(), m_phones.end(),
                           [&](const PhonePtr &p) { return p.get() != &phone && (*p).*held; });
    };
    if (phone.leftHeld && !othersHold(&Phone::leftHeld) && m_mouse.leftHeld())
        m_mouse.leftUp();
    if (phone.rightHeld && !othersHold(&Phone::rightHeld) && m_mouse.rightHeld())
        m_mouse.rightUp();
}

void InputRouter::playerGone(const PlayerPtr &player)
{
    const auto it = std::find_if(m_phones.begin(), m_phones.end(),
                                 [&](const PhonePtr &p) { return p->player == player.get(); });
    if (it != m_phones.end()) {
        const PhonePtr gone = *it;
        m_phones.erase(it);
        _releaseMouseOf(*gone);
    }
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
        if (const auto pad = m_roster.padOf(*player))
            m_vigem.update(pad, CorvaneState{});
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
    m_phones.clear();
    m_lastPlayer.reset();
    _setLastState(CorvaneState{});
}

void InputRouter::reset(bool notify)
{
    m_phones.clear();
    m_lastPlayer.reset();
    m_testPad.reset();
    m_testState = CorvaneState{};
    _setLastState(CorvaneState{}, notify);
}

} // namespace corvane
