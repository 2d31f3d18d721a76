/*
 * Holds for each phone what the game last set, whether a buzz is on and what was last sent. Every
 * change ends in _sendDue(), which compares the wanted rumble with the sent one and keeps the
 * interval between messages. A change that comes too soon is not queued: a timer calls _sendDue()
 * again, which then reads the state of that moment.
 */
#include "rumble_relay.h"

#include "wire_messages.h"
#include "ws_connection.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace corvane {

struct RumbleRelay::Phone {
    QPointer<WsConnection> socket;
    Rumble game;
    bool buzzing = false;
    Rumble sent; // what the phone plays now, as far as we told it: it starts silent
    QElapsedTimer sentAt;
    QTimer due;     // the interval is over: the newest word goes out
    QTimer buzzEnd;

    Rumble wanted() const
    {
        if (!buzzing)
            return game;
        // The game's value is kept apart and still updated during a buzz, so the phone returns to
        // the current one afterwards.
        return {std::max(game.large, 1.0), std::max(game.small, 1.0)};
    }
};

RumbleRelay::RumbleRelay(std::chrono::milliseconds interval, QObject *parent) : QObject(parent), m_interval(interval)
{
}

RumbleRelay::~RumbleRelay() = default;

void RumbleRelay::add(const ConnectedPlayer *player, WsConnection *socket)
{
    auto &slot = m_phones[player];
    slot = std::make_unique<Phone>();
    // The address stays the same while the map changes, so the timer callbacks can hold it; the
    // timers are part of the record and end with it.
    Phone *phone = slot.get();
    phone->socket = socket;
    for (QTimer *timer : {&phone->due, &phone->buzzEnd}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&phone->due, &QTimer::timeout, this, [this, phone] { _sendDue(*phone); });
    connect(&phone->buzzEnd, &QTimer::timeout, this, [this, phone] {
        phone->buzzing = false;
        _sendDue(*phone);
    });
}

RumbleRelay::Phone *RumbleRelay::_find(const ConnectedPlayer *player)
{
    const auto it = m_phones.find(player);
    return it == m_phones.end() ? nullptr : it->second.get();
}

void RumbleRelay::gameRumble(const PlayerPtr &player, const Rumble &rumble)
{
    Phone *phone = _find(player.get());
    if (!phone)
        return;
    phone->game = rumble;
    _sendDue(*phone);
}

void RumbleRelay::buzz(const PlayerPtr &player, std::chrono::milliseconds length)
{
    Phone *phone = _find(player.get());
    if (!phone)
        return;
    phone->buzzing = true;
    // A second buzz restarts the time rather than adding to it.
    phone->buzzEnd.start(length);
    _sendDue(*phone);
}

void RumbleRelay::_sendDue(Phone &phone)
{
    const Rumble wanted = phone.wanted();
    // A change taken back before it was sent needs no message, so the waiting one is dropped.
    if (wanted == phone.sent) {
        phone.due.stop();
        return;
    }
    const auto interval = std::chrono::nanoseconds(m_interval);
    // Before the first message the interval counts as over, so that one goes out at once.
    const auto since = std::chrono::nanoseconds(phone.sentAt.isValid() ? phone.sentAt.nsecsElapsed() : interval.count());
    // With a 10 ms interval and 3.2 ms gone, the remaining 6.8 are rounded up to 7, so the timer
    // does not aim short of the interval's end.
    if (since < interval) {
        // Too soon after the last message: the newest word waits for the interval's end.
        if (!phone.due.isActive())
            phone.due.start(std::chrono::ceil<std::chrono::milliseconds>(interval - since));
        return;
    }
    phone.due.stop();
    if (!phone.socket)
        return;
    phone.socket->sendText(rumbleMessage(wanted));
    phone.sent = wanted;
    phone.sentAt.start();
}

void RumbleRelay::forget(const ConnectedPlayer *player)
{
    m_phones.erase(player);
}

void RumbleRelay::forgetAll()
{
    m_phones.clear();
}

} // namespace corvane
