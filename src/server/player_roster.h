#pragma once
// The players: who is connected, their numbers 1–4 (lowest free first), each one's
// virtual controller and the search that moves a number to its controller's slot.
#include "connected_player.h"
#include "phone_limits.h"

#include <QObject>
#include <QPointer>

class QTimer;

#include <chrono>
#include <vector>

namespace corvane {

class VigemService;
class VirtualPad;
class WsConnection;

class PlayerRoster : public QObject {
    Q_OBJECT
public:
    // The values are WsServerOptions'.
    struct Timings {
        std::chrono::milliseconds slotSearchInterval;
        int slotSearchTicks;
    };

    PlayerRoster(VigemService &vigem, Timings timings, QObject *parent = nullptr);

    const std::vector<PlayerPtr> &list() const { return m_players; }
    bool full() const { return m_players.size() >= maxPlayers; }
    bool contains(const ConnectedPlayer *player) const;

    // A new player with the lowest free number, its controller attached and its number
    // told. link: what the liveness check measures of it, for the player to show.
    PlayerPtr add(WsConnection *socket, const PhoneIdentity &who, std::shared_ptr<const PlayerLink> link);
    // Takes the player out and unplugs its controller; false when it had already gone.
    bool remove(const PlayerPtr &player);
    // Everyone out at once (stop, dispose); their controllers go with the bridge.
    std::vector<PlayerPtr> takeAll();
    // Every player's controller unplugged now (a stop lets go of them first).
    void unplugAll();

    // The player's virtual controller; none without one, or when it is not a player.
    std::shared_ptr<VirtualPad> padOf(const ConnectedPlayer &player) const;
    // Whose controller that is; none when no player's.
    PlayerPtr playerWithPad(const std::shared_ptr<VirtualPad> &pad) const;

    void attachPad(const PlayerPtr &player);
    // The bridge was torn down as a whole: no player holds a controller any more.
    void forgetPads();

signals:
    // A player's number moved to its controller slot.
    void numberMoved();

private:
    // What the roster keeps of one player.
    struct Entry {
        PlayerPtr player;
        std::shared_ptr<ConnectedPlayer::Seat> seat;
        QPointer<WsConnection> socket; // the number is told on it
        std::shared_ptr<VirtualPad> pad;
        QPointer<QTimer> slotSearch;
    };

    Entry *_find(const ConnectedPlayer *player);
    const Entry *_find(const ConnectedPlayer *player) const;
    int _lowestFreeNumber() const;
    static void _setPad(Entry &entry, std::shared_ptr<VirtualPad> pad);
    static void _sendPlayerNumber(const Entry &entry);
    static void _cancelSlotSearch(Entry &entry);

    VigemService &m_vigem;
    Timings m_timings;
    std::vector<PlayerPtr> m_players; // in the order they joined
    std::vector<Entry> m_entries;     // the same order
};

} // namespace corvane
