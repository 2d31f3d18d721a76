/*
 * Keeps one record per watched phone and works on it from two sides: the socket's signals restart
 * the silence clock and bring round trips, while one shared timer looks for silence, late pongs
 * and overfull send queues and sends the next ping. Findings are only reported, through lost() and
 * linkChanged(); a record stays until forget() or forgetAll() takes it out. A listener may do that
 * from inside a signal, so a record must not be used after an emit without looking it up again.
 */
#include "player_liveness.h"

#include "wire_messages.h"
#include "ws_connection.h"

#include <QTimer>

#include <algorithm>

namespace corvane {

PlayerLiveness::PlayerLiveness(Timings timings, QObject *parent)
    : QObject(parent), m_timings(timings), m_timer(new QTimer(this))
{
    // Checked several times per ping interval, so a silent phone goes soon after its limit.
    m_timer->setInterval(std::max(std::chrono::milliseconds(1),
                                  std::min(m_timings.pingInterval, m_timings.silenceLimit) / 4));
    connect(m_timer, &QTimer::timeout, this, &PlayerLiveness::_check);
}

PlayerLiveness::Watched *PlayerLiveness::_find(const ConnectedPlayer *player)
{
    const auto it = std::find_if(m_watched.begin(), m_watched.end(),
                                 [&](const std::unique_ptr<Watched> &w) { return w->player.get() == player; });
    return it == m_watched.end() ? nullptr : it->get();
}

bool PlayerLiveness::_overQueued(const Watched &watched) const
{
    // With the socket object gone nothing counts as queued; the player then goes by the silence
    // limit, as its clock is no longer restarted.
    return watched.socket && watched.socket->bytesToWrite() > m_timings.maxQueuedBytes;
}

void PlayerLiveness::watch(const PlayerPtr &player, WsConnection *socket, std::shared_ptr<PlayerLink> link)
{
    auto watched = std::make_unique<Watched>();
    watched->player = player;
    watched->socket = socket;
    watched->link = std::move(link);
    // Both clocks start now: a new phone has the whole silence limit to say something, and its
    // first ping is due one ping interval from here.
    watched->heard.start();
    watched->pinged.start();

    // Any frame is a sign of life. Pongs the phone is owed must not pile up: checked
    // after each read, once its pings are answered.
    const ConnectedPlayer *key = player.get();
    watched->subscription.push_back(connect(socket, &WsConnection::heard, this, [this, key] {
        Watched *w = _find(key);
        if (!w)
            return;
        w->heard.restart();
        if (_overQueued(*w)) {
            const PlayerPtr player = w->player; // a copy: letting it go ends the record
            emit lost(player);
        }
    }));
    watched->subscription.push_back(connect(socket, &WsConnection::roundTrip, this,
                                            [this, key](std::chrono::microseconds time) { _onRoundTrip(key, time); }));
    m_watched.push_back(std::move(watched));
    if (!m_timer->isActive())
        m_timer->start();
}

void PlayerLiveness::_check()
{
    // The copies also keep each player alive for the rest of the loop.
    std::vector<PlayerPtr> players; // lost() takes players out
    for (const auto &w : m_watched)
        players.push_back(w->player);
    for (const PlayerPtr &player : players) {
        Watched *w = _find(player.get());
        if (!w)
            continue;
        // The record is not removed here, so while the condition holds, lost() is repeated at each
        // tick until somebody calls forget().
        if (w->heard.elapsed() >= m_timings.silenceLimit.count() || _overQueued(*w)) {
            emit lost(player);
            continue;
        }
        // With pings every 2 seconds this is reached after 1 second without a pong. The band test
        // makes it one signal per outage; the old ms stays in the link.
        if (WsConnection *socket = w->socket; socket && socket->pingOutstanding()
                                              && socket->pingAge() >= m_timings.pingInterval / 2
                                              && w->link->band != LinkBand::noAnswer) {
            w->link->band = LinkBand::noAnswer;
            emit linkChanged(player);
            w = _find(player.get()); // a listener may have let it go
            if (!w)
                continue;
        }
        if (w->pinged.elapsed() >= m_timings.pingInterval.count() && w->socket) {
            w->socket->ping();
            w->pinged.restart();
        }
    }
    if (m_watched.empty())
        m_timer->stop();
}

void PlayerLiveness::_onRoundTrip(const ConnectedPlayer *player, std::chrono::microseconds time)
{
    Watched *w = _find(player);
    if (!w)
        return;
    // The old band is read before the link is overwritten.
    const int ms = linkMs(double(time.count()));
    *w->link = {ms, linkBand(ms, w->link->band)};
    // The phone learns its own link; the app ignores messages it does not know.
    if (w->socket)
        w->socket->sendText(linkMessage(ms));
    // A copy, because a listener that forgets the player destroys the record.
    const PlayerPtr shown = w->player;
    emit linkChanged(shown);
}

void PlayerLiveness::_cancel(Watched &watched)
{
    // The subscriptions belong to this object and the socket, not to the record. Left connected,
    // they could match a later player created at the same address.
    for (const auto &connection : watched.subscription)
        QObject::disconnect(connection);
    watched.subscription.clear();
}

void PlayerLiveness::forget(const ConnectedPlayer *player)
{
    const auto it = std::find_if(m_watched.begin(), m_watched.end(),
                                 [&](const std::unique_ptr<Watched> &w) { return w->player.get() == player; });
    if (it == m_watched.end())
        return;
    _cancel(**it);
    m_watched.erase(it);
}

void PlayerLiveness::forgetAll()
{
    for (const auto &w : m_watched)
        _cancel(*w);
    m_watched.clear();
}

} // namespace corvane
