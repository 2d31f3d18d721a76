/*
 * Keeps two parallel vectors, the players for outside readers and an entry with the seat, socket,
 * controller and slot search of each; the same index must mean the same player in both. add()
 * picks a number, plugs in a controller and tells the phone its number, then a timer asks the
 * VigemService for the controller's slot and moves the number there if nobody else has it. The
 * seat is shared with the ConnectedPlayer and carries the number and the controller flag.
 */
#include "player_roster.h"

#include "vigem_service.h"
#include "wire_messages.h"
#include "ws_connection.h"

#include <QTimer>

#include <algorithm>

namespace corvane {

PlayerRoster::PlayerRoster(VigemService &vigem, Timings timings, QObject *parent)
    : QObject(parent), m_vigem(vigem), m_timings(timings)
{
}

PlayerRoster::Entry *PlayerRoster::_find(const ConnectedPlayer *player)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.player.get() == player; });
    return it == m_entries.end() ? nullptr : &*it;
}

const PlayerRoster::Entry *PlayerRoster::_find(const ConnectedPlayer *player) const
{
    // The other overload only searches, so nothing is changed through the cast.
    return const_cast<PlayerRoster *>(this)->_find(player);
}

bool PlayerRoster::contains(const ConnectedPlayer *player) const
{
    return std::any_of(m_players.begin(), m_players.end(), [&](const PlayerPtr &p) { return p.get() == player; });
}

int PlayerRoster::_lowestFreeNumber() const
{
    // With 1 and 3 taken this gives 2. The search does not stop at maxPlayers, so a caller has to
    // ask full() before adding.
    for (int n = 1;; ++n) {
        const bool taken =
            std::any_of(m_players.begin(), m_players.end(), [n](const PlayerPtr &p) { return p->number() == n; });
        if (!taken)
            return n;
    }
}

PlayerPtr PlayerRoster::add(WsConnection *socket, const PhoneIdentity &who, std::shared_ptr<const PlayerLink> link)
{
    const QHostAddress peer = socket->peerAddress();
    Entry entry;
    entry.seat = std::make_shared<ConnectedPlayer::Seat>();
    entry.seat->number = _lowestFreeNumber();
    entry.socket = socket;
    entry.player = std::make_shared<ConnectedPlayer>(peer.isNull() ? QStringLiteral("unknown") : peer.toString(), who,
                                                     entry.seat, std::move(link));
    PlayerPtr player = entry.player;
    // Both vectors must hold the player before attachPad(), which looks up its entry and does
    // nothing without one.
    m_players.push_back(player);
    m_entries.push_back(std::move(entry));
    attachPad(player);
    return player;
}

bool PlayerRoster::remove(const PlayerPtr &player)
{
    const auto it = std::find(m_players.begin(), m_players.end(), player);
    if (it == m_players.end())
        return false;
    const auto entry = m_entries.begin() + (it - m_players.begin());
    // The player leaves both vectors before its controller is removed, so code run from
    // removePad() no longer finds it here.
    Entry gone = std::move(*entry);
    m_players.erase(it);
    m_entries.erase(entry);
    _cancelSlotSearch(gone);
    // The local pointer keeps the controller for removePad() after the entry has let go of it.
    if (auto pad = gone.pad) {
        _setPad(gone, nullptr);
        m_vigem.removePad(pad);
    }
    return true;
}

std::vector<PlayerPtr> PlayerRoster::takeAll()
{
    // The controllers are let go of without removePad(): unlike remove(), this leaves the
    // unplugging to the bridge.
    for (Entry &entry : m_entries) {
        _cancelSlotSearch(entry);
        _setPad(entry, nullptr);
    }
    m_entries.clear();
    return std::exchange(m_players, {});
}

void PlayerRoster::unplugAll()
{
    // Players and their slot searches stay. A search holds its controller weakly, so once that is
    // released it finds no slot and runs out of attempts.
    for (Entry &entry : m_entries) {
        if (auto pad = entry.pad) {
            _setPad(entry, nullptr);
            m_vigem.removePad(pad);
        }
    }
}

void PlayerRoster::forgetPads()
{
    for (Entry &entry : m_entries) {
        _cancelSlotSearch(entry);
        _setPad(entry, nullptr);
    }
}

std::shared_ptr<VirtualPad> PlayerRoster::padOf(const ConnectedPlayer &player) const
{
    const Entry *entry = _find(&player);
    return entry ? entry->pad : nullptr;
}

PlayerPtr PlayerRoster::playerWithPad(const std::shared_ptr<VirtualPad> &pad) const
{
    // Entries without a controller hold null too, and the first of them would match.
    if (!pad)
        return nullptr;
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.pad == pad; });
    return it == m_entries.end() ? nullptr : it->player;
}

void PlayerRoster::_setPad(Entry &entry, std::shared_ptr<VirtualPad> pad)
{
    // The pad is changed only through here, so that the seat's flag agrees with it.
    entry.pad = std::move(pad);
    entry.seat->hasPad = entry.pad != nullptr;
}

void PlayerRoster::_cancelSlotSearch(Entry &entry)
{
    if (entry.slotSearch) {
        entry.slotSearch->stop();
        // Deleted later because the call can come from a numberMoved() listener, inside this
        // timer's own timeout.
        entry.slotSearch->deleteLater();
    }
}

void PlayerRoster::attachPad(const PlayerPtr &player)
{
    Entry *entry = _find(player.get());
    // A player that already has a controller is left as it is, so this can be called again for
    // everyone.
    if (!entry || entry->pad)
        return;
    _setPad(*entry, m_vigem.addPad());
    _sendPlayerNumber(*entry);
    // Without controller slots (uinput) the number stays as given.
    if (!entry->pad || !m_vigem.hasSlots())
        return;
    auto *timer = new QTimer(this);
    timer->setInterval(m_timings.slotSearchInterval);
    entry->slotSearch = timer;
    const ConnectedPlayer *key = player.get();
    // Weak, so that the search does not keep an unplugged controller alive.
    std::weak_ptr<VirtualPad> pad = entry->pad;
    connect(timer, &QTimer::timeout, timer, [this, key, pad, timer, attempts = 0]() mutable {
        Entry *e = _find(key);
        const auto padNow = pad.lock();
        const std::optional<unsigned> slot = e && padNow ? m_vigem.userIndex(padNow) : std::optional<unsigned>();
        if (!slot) {
            // With slotSearchTicks at 3, two misses wait for the next tick and the third ends the
            // search. A player who has left ends it at once.
            if (++attempts < m_timings.slotSearchTicks && e)
                return;
            timer->stop();
            timer->deleteLater();
            return;
        }
        timer->stop();
        timer->deleteLater();
        // Slots count from 0 and players from 1: slot 2 asks for number 3.
        const int wanted = static_cast<int>(*slot) + 1;
        if (wanted > maxPlayers || wanted == e->seat->number)
            return;
        // Two players must not share a number, so the one who has it keeps it and this player
        // stays at its old one, with no further attempt.
        const bool taken = std::any_of(m_players.begin(), m_players.end(),
                                       [&](const PlayerPtr &o) { return o.get() != key && o->number() == wanted; });
        if (taken)
            return;
        e->seat->number = wanted;
        _sendPlayerNumber(*e);
        // Comes last, since a listener may remove the player and with it the entry.
        emit numberMoved();
    });
    timer->start();
}

void PlayerRoster::_sendPlayerNumber(const Entry &entry)
{
    if (entry.socket)
        entry.socket->sendText(playerNumberMessage(entry.seat->number));
}

} // namespace corvane
