#pragma once
// Rumble to the phones: each phone hears its own controller's rumble as a game sets it,
// at most once per interval (the newest wins, and the last word, a stop included,
// always goes out), and a short buzz of our own on request so that a player can tell
// which phone is which.
#include "connected_player.h"
#include "corvane_state.h"

#include <QObject>

#include <chrono>
#include <map>
#include <memory>

namespace corvane {

class WsConnection;

class RumbleRelay : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultInterval{10};
    static constexpr std::chrono::milliseconds buzzLength{300};

    explicit RumbleRelay(std::chrono::milliseconds interval = defaultInterval, QObject *parent = nullptr);
    ~RumbleRelay() override;

    // A player joined: what it is sent goes out on this connection. Rumble for a player
    // not added is not sent.
    void add(const ConnectedPlayer *player, WsConnection *socket);
    // The game's rumble on this player's controller now.
    void gameRumble(const PlayerPtr &player, const Rumble &rumble);
    // Full speed on both motors for a moment, over whatever the game plays.
    void buzz(const PlayerPtr &player, std::chrono::milliseconds length = buzzLength);
    // The player left, or everyone did: nothing more is sent to them.
    void forget(const ConnectedPlayer *player);
    void forgetAll();

private:
    struct Phone;
    Phone *_find(const ConnectedPlayer *player);
    void _sendDue(Phone &phone);

    std::chrono::milliseconds m_interval;
    std::map<const ConnectedPlayer *, std::unique_ptr<Phone>> m_phones;
};

} // namespace corvane
