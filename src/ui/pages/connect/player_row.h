#pragma once

#include "output_interfaces.h"
#include "player_link.h"

#include <QWidget>

#include <functional>

namespace corvane {

class DeskButton;
class IconButton;
class LinkBadge;

// One connected phone on the Connect page: its "P<n>" badge, "Player <n>", the phone's
// address with its virtual controller (or why it has none), its link, a "Buzz" button
// that makes that phone vibrate for a moment (so the players can tell whose phone is
// which), and a button that disconnects it.
class PlayerRow : public QWidget {
    Q_OBJECT
public:
    PlayerRow(int number, const QString &address, bool hasPad, OutputSystem system, std::function<void()> onDisconnect,
              std::function<void()> onBuzz = {}, QWidget *parent = nullptr);

    DeskButton *buzzButton() const { return m_buzz; }
    IconButton *disconnectButton() const { return m_disconnect; }
    LinkBadge *linkBadge() const { return m_link; }
    void setLink(const PlayerLink &link);

private:
    LinkBadge *m_link;
    DeskButton *m_buzz;
    IconButton *m_disconnect;
};

} // namespace corvane
