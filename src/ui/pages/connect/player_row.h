#pragma once

#include "output_backends.h"

#include <QWidget>

#include <functional>

namespace corvane {

class IconButton;

// One connected phone on the Connect page: its "P<n>" badge, "Player <n>", the phone's
// address with its virtual controller (or why it has none), and a button that
// disconnects it.
class PlayerRow : public QWidget {
    Q_OBJECT
public:
    PlayerRow(int number, const QString &address, bool hasPad, OutputSystem system, std::function<void()> onDisconnect,
              QWidget *parent = nullptr);

    IconButton *disconnectButton() const { return m_disconnect; }

private:
    IconButton *m_disconnect;
};

} // namespace corvane
