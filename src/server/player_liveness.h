#pragma once
// Whether each player's phone still answers: every phone is pinged at an interval, the
// round trips give each player its link (player_link.h), and a phone heard nothing from
// for too long, or one that lets too much pile up unsent, is to be let go.
#include "connected_player.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <vector>

class QTimer;

namespace corvane {

class WsConnection;

class PlayerLiveness : public QObject {
    Q_OBJECT
public:
    // The values are WsServerOptions'.
    struct Timings {
        std::chrono::milliseconds pingInterval;
        std::chrono::milliseconds silenceLimit;
        qint64 maxQueuedBytes;
    };

    explicit PlayerLiveness(Timings timings, QObject *parent = nullptr);

    // From now on the player's connection is pinged and listened to; link is the value
    // its ConnectedPlayer shows, written here only.
    void watch(const PlayerPtr &player, WsConnection *socket, std::shared_ptr<PlayerLink> link);
    // The player left, or everyone did: no more pings, nothing more is told.
    void forget(const ConnectedPlayer *player);
    void forgetAll();

signals:
    // Nothing heard from this player for too long, or it let too much pile up unsent:
    // it is to be let go.
    void lost(const corvane::PlayerPtr &player);
    // A player's link changed: a new round trip, or a ping left unanswered.
    void linkChanged(const corvane::PlayerPtr &player);

private:
    struct Watched {
        PlayerPtr player;
        QPointer<WsConnection> socket;
        std::shared_ptr<PlayerLink> link;
        // Since the last frame or pong, and since the last ping.
        QElapsedTimer heard;
        QElapsedTimer pinged;
        std::vector<QMetaObject::Connection> subscription;
    };

    Watched *_find(const ConnectedPlayer *player);
    void _check();
    bool _overQueued(const Watched &watched) const;
    void _onRoundTrip(const ConnectedPlayer *player, std::chrono::microseconds time);
    static void _cancel(Watched &watched);

    Timings m_timings;
    std::vector<std::unique_ptr<Watched>> m_watched; // in the order the players joined
    QTimer *m_timer;
};

} // namespace corvane
