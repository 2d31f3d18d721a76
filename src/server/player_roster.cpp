#include "player_roster.h"

#include "vigem_service.h"
#include "wire_messages.h"
#include "ws_connection.h"

#include <QTimer>

#include <algorithm>

namespace corvane {

PlayerRoster::PlayerRoster(VigemService &vigem, Timings timings, QObject *parent)
    : QObject(parent), m_vigem(vigem), m_timings(timings), m_liveness(new QTimer(this))
{
    // Checked several times per ping interval, so a silent phone goes soon after its limit.
    m_liveness->setInterval(std::max(std::chrono::milliseconds(1),
                                     std::min(m_timings.pingInterval, m_timings.silenceLimit) / 4));
    connect(m_liveness, &QTimer::timeout, this, &PlayerRoster::_checkLiveness);
}

bool PlayerRoster::_overQueued(const ConnectedPlayer &player) const
{
    return player.m_socket && player.m_socket->bytesToWrite() > m_timings.maxQueuedBytes;
}

void PlayerRoster::_checkLiveness()
{
    const std::vector<PlayerPtr> players = m_players; // lost() takes players out
    for (const PlayerPtr &player : players) {
        if (!contains(player.get()))
            continue;
        if (player->m_heard.elapsed() >= m_timings.silenceLimit.count() || _overQueued(*player)) {
            emit lost(player);
            continue;
        }
        if (WsConnection *socket = player->m_socket; socket && socket->pingOutstanding()
                                                     && socket->pingAge() >= m_timings.pingInterval / 2
                                                     && player->m_link.band != LinkBand::noAnswer) {
            player->m_link.band = LinkBand::noAnswer;
            emit linkChanged(player);
        }
        if (player->m_pinged.elapsed() >= m_timings.pingInterval.count() && player->m_socket) {
            player->m_socket->ping();
            player->m_pinged.restart();
        }
    }
    if (m_players.empty())
        m_liveness->stop();
}

bool PlayerRoster::contains(const ConnectedPlayer *player) const
{
    return std::any_of(m_players.begin(), m_players.end(), [&](const PlayerPtr &p) { return p.get() == player; });
}

int PlayerRoster::_lowestFreeNumber() const
{
    for (int n = 1;; ++n) {
        const bool taken =
            std::any_of(m_players.begin(), m_players.end(), [n](const PlayerPtr &p) { return p->m_number == n; });
        if (!taken)
            return n;
    }
}

PlayerPtr PlayerRoster::add(WsConnection *socket)
{
    const QHostAddress peer = socket->peerAddress();
    PlayerPtr player(new ConnectedPlayer());
    player->m_address = peer.isNull() ? QStringLiteral("unknown") : peer.toString();
    player->m_socket = socket;
    player->m_number = _lowestFreeNumber();
    player->m_heard.start();
    player->m_pinged.start();
    m_players.push_back(player);

    // Any frame is a sign of life. Pongs the phone is owed must not pile up: checked
    // after each read, once its pings are answered.
    std::weak_ptr<ConnectedPlayer> weak = player;
    player->m_subscription.push_back(connect(socket, &WsConnection::heard, this, [this, weak] {
        auto p = weak.lock();
        if (!p)
            return;
        p->m_heard.restart();
        if (contains(p.get()) && _overQueued(*p))
            emit lost(p);
    }));
    player->m_subscription.push_back(connect(socket, &WsConnection::roundTrip, this,
                                             [this, weak](std::chrono::microseconds time) {
                                                 if (auto p = weak.lock())
                                                     _onRoundTrip(p, time);
                                             }));
    if (!m_liveness->isActive())
        m_liveness->start();

    attachPad(player);
    return player;
}

void PlayerRoster::_onRoundTrip(const PlayerPtr &player, std::chrono::microseconds time)
{
    if (!contains(player.get()))
        return;
    const int ms = linkMs(double(time.count()));
    player->m_link = {ms, linkBand(ms, player->m_link.band)};
    // The phone learns its own link; the app ignores messages it does not know.
    if (player->m_socket)
        player->m_socket->sendText(linkMessage(ms));
    emit linkChanged(player);
}

bool PlayerRoster::remove(const PlayerPtr &player)
{
    const auto it = std::find(m_players.begin(), m_players.end(), player);
    if (it == m_players.end())
        return false;
    m_players.erase(it);
    cancelSubscription(*player);
    if (auto pad = std::exchange(player->m_pad, nullptr))
        m_vigem.removePad(pad);
    return true;
}

std::vector<PlayerPtr> PlayerRoster::takeAll()
{
    std::vector<PlayerPtr> all = std::exchange(m_players, {});
    for (const PlayerPtr &player : all) {
        cancelSubscription(*player);
        player->m_pad.reset();
    }
    return all;
}

void PlayerRoster::forgetPads()
{
    for (const PlayerPtr &player : m_players) {
        _cancelSlotSearch(*player);
        player->m_pad.reset();
    }
}

void PlayerRoster::_cancelSlotSearch(ConnectedPlayer &player)
{
    if (player.m_slotSearch) {
        player.m_slotSearch->stop();
        player.m_slotSearch->deleteLater();
    }
}

void PlayerRoster::cancelSubscription(ConnectedPlayer &player)
{
    for (const auto &connection : player.m_subscription)
        QObject::disconnect(connection);
    player.m_subscription.clear();
    _cancelSlotSearch(player);
}

void PlayerRoster::attachPad(const PlayerPtr &player)
{
    if (player->m_pad)
        return;
    player->m_pad = m_vigem.addPad();
    _sendPlayerNumber(*player);
    // Without controller slots (uinput) the number stays as given.
    if (!player->m_pad || !m_vigem.hasSlots())
        return;
    auto *timer = new QTimer(this);
    timer->setInterval(m_timings.slotSearchInterval);
    player->m_slotSearch = timer;
    std::weak_ptr<ConnectedPlayer> weak = player;
    std::weak_ptr<VirtualPad> pad = player->m_pad;
    connect(timer, &QTimer::timeout, timer, [this, weak, pad, timer, attempts = 0]() mutable {
        auto p = weak.lock();
        const bool present = p && contains(p.get());
        const auto padNow = pad.lock();
        const std::optional<unsigned> slot = present && padNow ? m_vigem.userIndex(padNow) : std::optional<unsigned>();
        if (!slot) {
            if (++attempts < m_timings.slotSearchTicks && present)
                return;
            timer->stop();
            timer->deleteLater();
            return;
        }
        timer->stop();
        timer->deleteLater();
        const int wanted = static_cast<int>(*slot) + 1;
        if (wanted > maxPlayers || wanted == p->m_number)
            return;
        const bool taken = std::any_of(m_players.begin(), m_players.end(),
                                       [&](const PlayerPtr &o) { return o != p && o->m_number == wanted; });
        if (taken)
            return;
        p->m_number = wanted;
        _sendPlayerNumber(*p);
        emit numberMoved();
    });
    timer->start();
}

void PlayerRoster::_sendPlayerNumber(ConnectedPlayer &player)
{
    if (player.m_socket)
        player.m_socket->sendText(playerNumberMessage(player.m_number));
}

} // namespace corvane
