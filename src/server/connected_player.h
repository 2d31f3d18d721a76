#pragma once
// One connected phone, as the pages see it and hand it back to disconnectPlayer: who it is
// and what they show of it. The rest of a phone's state belongs to the server's parts,
// each keeping its own by player (input_router, player_roster, player_liveness,
// rumble_relay, the server's connections).
#include "player_link.h"
#include "phone_trust.h"

#include <QString>

#include <memory>

namespace corvane {

class ConnectedPlayer {
public:
    // Its number and whether it has a virtual controller: kept by the roster.
    struct Seat {
        int number = 0;
        bool hasPad = false;
    };

    // Made by the roster when a phone joins. The seat and the link are read here and
    // written only by the part that holds them.
    ConnectedPlayer(QString address, PhoneIdentity identity, std::shared_ptr<const Seat> seat,
                    std::shared_ptr<const PlayerLink> link)
        : m_address(std::move(address)), m_identity(std::move(identity)), m_seat(std::move(seat)),
          m_link(std::move(link))
    {
    }

    const QString &address() const { return m_address; }
    int number() const { return m_seat->number; }
    bool hasPad() const { return m_seat->hasPad; }
    // The round trip of the server's pings, and its band: kept by the liveness check.
    const PlayerLink &link() const { return *m_link; }
    // What it is remembered by, and forgotten by when sent away.
    const PhoneIdentity &identity() const { return m_identity; }
    // A phone's browser, or the app.
    PhoneKind kind() const { return m_identity.kind; }
    // What it is remembered (and named) by; empty when it can't be remembered.
    QString trustId() const { return m_identity.trustId(); }

private:
    QString m_address;
    PhoneIdentity m_identity;
    std::shared_ptr<const Seat> m_seat;
    std::shared_ptr<const PlayerLink> m_link;
};

using PlayerPtr = std::shared_ptr<ConnectedPlayer>;

} // namespace corvane
