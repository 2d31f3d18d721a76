#pragma once
// What the window and the headless runner see of the players: who plays, under which
// number and name, how good each link is, and what can be done to one of them. WsServer
// hands it out (WsServer::players()).
#include "connected_player.h"
#include "phone_names.h"

#include <QObject>
#include <QCoro/QCoroTask>

#include <vector>

namespace corvane {

class PlayersView : public QObject {
    Q_OBJECT
public:
    // Sorted by number.
    virtual std::vector<PlayerPtr> list() const = 0;
    virtual bool connected() const = 0;
    // Closes the phone's connection and frees its slot; with approval on, that phone must
    // be allowed again to come back.
    virtual QCoro::Task<> disconnectPlayer(PlayerPtr player) = 0;
    // A short rumble on that player's phone, so that the player can tell which phone it is.
    virtual void buzz(const PlayerPtr &player) = 0;
    // The names the owner gave phones, by PhoneIdentity::trustId; a change is a changed().
    virtual PhoneNames &names() const = 0;

signals:
    // A player joined, left (each one at a stop) or moved to its controller slot, got its
    // virtual controller after a driver installation, or a phone's name changed.
    void changed();
    // A player's link changed (ConnectedPlayer::link): after each pong, and when a ping
    // waits too long for one. Not a changed() of its own: pages update the link in place.
    void linkChanged(const corvane::PlayerPtr &player);
    // A phone wanted to join while all four slots were taken: its upgrade was refused, or
    // the browser page was told the server is full.
    void phoneRefused();
    // A second phone proved the identity of player `number`'s phone (a copied device
    // key, or the same app address) while that phone plays: it was refused.
    void identityClaimed(int number);

protected:
    using QObject::QObject;
};

} // namespace corvane
