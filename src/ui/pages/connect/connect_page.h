#pragma once

#include "connect_model.h"
#include "pair_panel.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <vector>

class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace corvane {

class AddressBox;
class CheckRowWidget;
class DeskButton;
class ConnectedPlayer;
class DeskLabel;
class OtherAddresses;
class PairingCards;
class PlayerRow;
class KeyMappingService;
class PageHost;
class PulseDot;
class PlayersView;
class QrTile;
class SetupView;
class WsServer;

// The body of the Connect page: pairing, players and the system check. It keeps no
// state of its own: refresh() brings it in line with the server, the key mapping and the
// screen, and each part of it runs again after a notification of the area it shows (the
// set-up, the players, the key mapping, the screen's driver installation). It starts the
// server and installs the driver, so it takes the server itself.
class ConnectPage : public QWidget {
    Q_OBJECT
public:
    ConnectPage(WsServer &server, KeyMappingService &keyMapping, PageHost &host, QWidget *parent = nullptr);

    void refresh();
    // A section of the window's own settings, after the page's own sections.
    void addSection(QWidget *section);

    // The parts tests and the screen look at.
    QrTile *qrTile() const { return m_qrTile; }
    PairPanel *pairPanel() const { return m_pairPanel; }
    PairingCards *pairingCards() const { return m_pairingCards; }
    AddressBox *addressBox() const { return m_address; }
    OtherAddresses *otherAddresses() const { return m_others; }
    QWidget *playersSection() const { return m_playersSection; }
    const std::array<CheckRowWidget *, 4> &checkRows() const { return m_checkRows; }
    // The virtual controller's problem, repeated at the top of the page; hidden without one.
    QWidget *topProblem() const { return m_topProblemCard; }
    QLineEdit *portField() const { return m_portField; }

signals:
    // The owner started the server on another port: the window remembers it.
    void portChosen(quint16 port);

private:
    QWidget *_buildRunningDetails();
    QWidget *_buildStoppedDetails();
    QWidget *_buildPlayersSection();
    QWidget *_buildChecksSection();
    QWidget *_makeAction(CheckAction action);
    void _refreshPairing();
    void _refreshPlayers();
    void _refreshChecks();
    // A player's link, in its row: no rebuild.
    void _showLink(const std::shared_ptr<ConnectedPlayer> &player);
    void _installDriver();
    void _startOnChosenPort();
    void _buildPortRow();
    void _orderTabStops();

    WsServer &m_server;
    PlayersView &m_players;
    SetupView &m_setup;
    KeyMappingService &m_keyMapping;
    PageHost &m_host;

    PairPanel *m_pairPanel = nullptr;
    PairingCards *m_pairingCards = nullptr;
    QrTile *m_qrTile = nullptr;
    QWidget *m_runningDetails = nullptr;
    QWidget *m_stoppedDetails = nullptr;
    DeskLabel *m_stoppedTitle = nullptr;
    DeskLabel *m_stoppedText = nullptr;
    QVBoxLayout *m_portSlot = nullptr;
    QWidget *m_portRow = nullptr;
    QLineEdit *m_portField = nullptr;
    DeskButton *m_startButton = nullptr;
    quint16 m_offeredFor = 0;
    PulseDot *m_dot = nullptr;
    DeskLabel *m_headline = nullptr;
    DeskLabel *m_hint = nullptr;
    AddressBox *m_address = nullptr;
    OtherAddresses *m_others = nullptr;

    QWidget *m_playersSection = nullptr;
    DeskLabel *m_playersCaption = nullptr;
    QVBoxLayout *m_playerRows = nullptr;
    DeskLabel *m_refusedNote = nullptr;
    QTimer *m_refusedTimer = nullptr;
    struct ShownPlayer {
        const ConnectedPlayer *player;
        int number;
        QString address;
        bool hasPad;
        QString name;
        bool operator==(const ShownPlayer &) const = default;
    };
    std::vector<ShownPlayer> m_playersShown;
    std::map<const ConnectedPlayer *, QPointer<PlayerRow>> m_rowOf;

    std::array<CheckRowWidget *, 4> m_checkRows{};
    CheckRowWidget *m_topProblem = nullptr;
    QWidget *m_topProblemCard = nullptr;
};

} // namespace corvane
