#pragma once
// The players: who is connected, their numbers 1–4 (lowest free first), each one's
// virtual controller and the search that moves a number to its controller's slot.
#include "connected_player.h"
#include "phone_limits.h"

#include <QObject>

class QTimer;

#include <chrono>
#include <vector>

namespace corvane {

class VigemService;

class PlayerRoster : public QObject {
    Q_OBJECT
public:
    // The values are WsServerOptions'.
    struct Timings {
        std::chrono::milliseconds slotSearchInterval;
        int slotSearchTicks;
        std::chrono::milliseconds pingInterval;
        std::chrono::milliseconds silenceLimit;
        qint64 maxQueuedBytes;
    };

    PlayerRoster(VigemService &vigem, Timings timings, QObject *parent = nullptr);

    const std::vector<PlayerPtr> &list() const { return m_players; }
    bool full() const { return m_players.size() >= maxPlayers; }
    bool contains(const ConnectedPlayer *player) const;

    // A new player with the lowest free number, its controller attached and its number told.
    PlayerPtr add(WsConnection *socket);
    // Takes the player out and unplugs its controller; false when it had already gone.
    bool remove(const PlayerPtr &player);
    // Everyone out at once (stop, dispose); their controllers go with the bridge.
    std::vector<PlayerPtr> takeAll();

    void attachPad(const PlayerPtr &player);
    // The bridge was torn down as a whole: no player holds a controller any more.
    void forgetPads();

    static void cancelSubscription(ConnectedPlayer &player);

signals:
    // A player's number moved to its controller slot.
    void numberMoved();
    // Nothing heard from this player for too long, or it let too much pile up unsent:
    // it is to be let go.
    void lost(const corvane::PlayerPtr &player);
    // A player's link changed: a new round trip, or a ping left unanswered.
    void linkChanged(const corvane::PlayerPtr &player);

private:
    int _lowestFreeNumber() const;
    void _checkLiveness();
    bool _overQueued(const ConnectedPlayer &player) const;
    void _onRoundTrip(const PlayerPtr &player, std::chrono::microseconds time);
    static void _sendPlayerNumber(ConnectedPlayer &player);
    static void _cancelSlotSearch(ConnectedPlayer &player);

    VigemService &m_vigem;
    Timings m_timings;
    std::vector<PlayerPtr> m_players;
    QTimer *m_liveness;
};

} // namespace corvane
