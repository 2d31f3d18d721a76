/*
 * Builds the page's widgets once and then brings them in line with the server, the players, the
 * key mapping and the host. Signals lead to the _refresh methods, which read the current state
 * anew instead of taking it from the signal. _refreshPairing() switches between the running and
 * stopped details, _refreshPlayers() rebuilds the player rows when what they show has changed, and
 * _refreshChecks() hands the results of systemChecks() to fixed rows. User actions go the other
 * way, to the server or the host, and their effect comes back through the signals. Work that can
 * add widgets is followed by _orderTabStops().
 */
#include "connect_page.h"

#include "address_box.h"
#include "approval_settings.h"
#include "browser_play.h"
#include "check_row.h"
#include "desk_button.h"
#include "desk_card.h"
#include "desk_label.h"
#include "divider.h"
#include "icon_widgets.h"
#include "key_mapping_service.h"
#include "metrics.h"
#include "other_addresses.h"
#include "palette.h"
#include "phone_limits.h"
#include "pulse_dot.h"
#include "qr_tile.h"
#include "retire_widget.h"
#include "page_host.h"
#include "pair_panel.h"
#include "pairing_cards.h"
#include "player_row.h"
#include "server_status.h"
#include "spinner.h"
#include "type_scale.h"
#include "waiting_phones.h"
#include "ws_server.h"
#include "section_card.h"

#include <QBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <QCoro/QCoroTask>

namespace corvane {

namespace {
constexpr int dotGap = 10;
constexpr int headlineGap = 6;
constexpr int addressCaptionGap = 22;
constexpr int addressGap = 8;
constexpr int startGap = 18;
// Four seconds; also used for the message about a port that isn't valid.
constexpr int installFailedMs = 4000;
constexpr int refusedNoteMs = 30'000;

Icon rowSymbol(CheckRow row)
{
    switch (row) {
    case CheckRow::server: return Icon::dns;
    case CheckRow::controller: return Icon::gamepad;
    case CheckRow::firewall: return Icon::shield;
    case CheckRow::output: return Icon::output;
    }
    // Reached by a value without a case above.
    return Icon::info;
}

QVBoxLayout *column(QWidget *owner)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Runs the installation and reports its end through the host, which outlives the
// page: the user may have gone to another page meanwhile.
QCoro::Task<> runInstall(WsServer &server, QPointer<PageHost> host)
{
    // The host isn't tested here because the caller has just passed a live one; the test is needed
    // after the wait below.
    host->setInstallingDriver(true);
    // Control goes back to the event loop here, and the page or the window may be closed before
    // the coroutine resumes. The QPointer is a parameter, so it is copied into the coroutine and
    // turns null when the host is destroyed. The server isn't used again after this line.
    const bool ok = co_await server.installDriver();
    if (!host)
        co_return; // the window has gone
    // Cleared on success and on failure alike, or the check row would go on showing a spinner.
    host->setInstallingDriver(false);
    if (!ok)
        host->showMessage(QStringLiteral("Driver installation failed or was cancelled."), installFailedMs);
}

} // namespace

// The players and set-up views are taken from the server, and these references are used by later
// signals, so the server, the key mapping and the host must outlive the page.
ConnectPage::ConnectPage(WsServer &server, KeyMappingService &keyMapping, PageHost &host, QWidget *parent)
    : QWidget(parent), m_server(server), m_players(server.players()), m_setup(server.setup()),
      m_keyMapping(keyMapping), m_host(host)
{
    auto *page = column(this);
    // Phones waiting for the owner come first: they are what needs an answer now.
    page->addWidget(new WaitingPhonesPanel(m_server.admission(), [this](quint64 id) { return m_host.waitingSince(id); }));

    // A virtual controller that can't be made is said at the top too: the system check
    // below is out of sight on a small window, and without it nothing reaches games.
    m_topProblem = new CheckRowWidget(Icon::gamepad, [this](CheckAction a) { return _makeAction(a); });
    m_topProblem->setObjectName(QStringLiteral("topProblem"));
    // The gap below the card lies inside this wrapper, so hiding the wrapper takes the gap away
    // too.
    m_topProblemCard = new QWidget;
    auto *problemColumn = column(m_topProblemCard);
    problemColumn->addWidget(new DeskCard(m_topProblem, 0));
    problemColumn->addSpacing(sectionGap);
    page->addWidget(m_topProblemCard);

    m_qrTile = new QrTile;
    m_qrTile->setPlaceholder(Icon::qrCode, palette::textFaint);
    auto *details = new QWidget;
    auto *detailsColumn = column(details);
    // Both sets of details share one column, and _refreshPairing() shows one and hides the other.
    m_runningDetails = _buildRunningDetails();
    m_stoppedDetails = _buildStoppedDetails();
    detailsColumn->addWidget(m_runningDetails);
    detailsColumn->addWidget(m_stoppedDetails);
    m_pairPanel = new PairPanel(m_qrTile, details);
    m_pairingCards = new PairingCards(new DeskCard(m_pairPanel, metrics::cardInset),
                                      new BrowserPlaySection(m_setup, m_server.admission())); // no app: the phone's browser
    page->addWidget(m_pairingCards);

    m_playersSection = _buildPlayersSection();
    page->addWidget(m_playersSection);
    page->addWidget(new ApprovalSettings(m_server.admission()));
    page->addWidget(_buildChecksSection());
    // This stretch must stay the last item of the layout: addSection() counts on it.
    page->addStretch(1);

    // Each part follows its area; after the sections above have followed theirs, the tab
    // order takes in what they rebuilt.
    connect(&m_setup, &SetupView::changed, this, [this] {
        // Qt calls the slots of a signal in the order they were connected, so these connections
        // are made after the sections have made theirs.
        _refreshPairing();
        _refreshChecks();
        _orderTabStops();
    });
    connect(&m_players, &PlayersView::changed, this, [this] {
        _refreshPairing(); // the headline counts the players
        _refreshPlayers();
        _orderTabStops();
    });
    connect(&m_players, &PlayersView::linkChanged, this, &ConnectPage::_showLink);
    // The sections given the admission view deal with its changes; the page itself has just the
    // tab order to mend.
    connect(&m_server.admission(), &AdmissionView::changed, this, &ConnectPage::_orderTabStops);
    const auto followChecks = [this] {
        _refreshChecks();
        _orderTabStops();
    };
    connect(&m_keyMapping, &KeyMappingService::changed, this, followChecks);
    connect(&m_host, &PageHost::installingDriverChanged, this, followChecks);
    // Comes last because it writes to widgets made by the _build methods above.
    refresh();
}

QWidget *ConnectPage::_buildRunningDetails()
{
    auto *w = new QWidget;
    auto *col = column(w);
    auto *headRow = new QHBoxLayout;
    headRow->setSpacing(dotGap);
    // The colour is a starting value: _refreshPairing() sets the dot from the server's status
    // while the server runs.
    m_dot = new PulseDot(palette::warning, false);
    headRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_headline = new DeskLabel(QString(), type::TextStyle::cardTitle);
    m_headline->setObjectName(QStringLiteral("headline"));
    headRow->addWidget(m_headline, 1, Qt::AlignVCenter);
    col->addLayout(headRow);
    col->addSpacing(headlineGap);
    m_hint = new DeskLabel(QString(), type::TextStyle::body);
    m_hint->setObjectName(QStringLiteral("hint"));
    col->addWidget(m_hint);
    col->addSpacing(addressCaptionGap);
    col->addWidget(DeskLabel::sectionCaption(QStringLiteral("OR ENTER THIS ADDRESS")));
    col->addSpacing(addressGap);
    m_address = new AddressBox;
    col->addWidget(m_address);

    m_others = new OtherAddresses;
    col->addWidget(m_others);
    return w;
}

QWidget *ConnectPage::_buildStoppedDetails()
{
    auto *w = new QWidget;
    auto *col = column(w);
    m_stoppedTitle = new DeskLabel(QString(), type::TextStyle::cardTitle);
    m_stoppedTitle->setObjectName(QStringLiteral("stoppedTitle"));
    col->addWidget(m_stoppedTitle);
    col->addSpacing(headlineGap);
    m_stoppedText = new DeskLabel(QString(), type::TextStyle::body);
    m_stoppedText->setObjectName(QStringLiteral("stoppedText"));
    col->addWidget(m_stoppedText);
    col->addSpacing(startGap);

    // When the port can't be had, another one can be chosen here (made when first needed).
    m_portSlot = new QVBoxLayout;
    // The empty layout holds the place between the text and the button, so a row added much later
    // still appears there.
    m_portSlot->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_portSlot);

    m_startButton = new DeskButton(QStringLiteral("Start server"), Icon::power, DeskButtonKind::primary, false);
    connect(m_startButton, &QAbstractButton::clicked, this, [this] { m_server.start(); });
    m_startButton->setObjectName(QStringLiteral("startServer"));
    col->addWidget(m_startButton, 0, Qt::AlignLeft);
    return w;
}

// Must run once at most, as a second call would add a second row; _refreshPairing() sees to that
// by testing m_portRow first.
void ConnectPage::_buildPortRow()
{
    m_portRow = new QWidget;
    auto *portRow = new QHBoxLayout(m_portRow);
    portRow->setContentsMargins(0, 0, 0, 0);
    portRow->setSpacing(dotGap);
    auto *portCaption = new DeskLabel(QStringLiteral("Port"), type::TextStyle::strong);
    portRow->addWidget(portCaption, 0, Qt::AlignVCenter);
    m_portField = new QLineEdit;
    m_portField->setObjectName(QStringLiteral("portField"));
    m_portField->setAccessibleName(QStringLiteral("Port"));
    // With a validator set, Qt sends returnPressed only for acceptable input. The button beside
    // the field has no such filter, so _startOnChosenPort() tests the range again.
    m_portField->setValidator(new QIntValidator(1, 65535, m_portField));
    m_portField->setMaxLength(5);
    m_portField->setFont(type::font(type::TextStyle::mono));
    m_portField->setFixedWidth(metrics::portFieldWidth);
    m_portField->setFixedHeight(metrics::portFieldHeight);
    QPalette pal = m_portField->palette();
    pal.setColor(QPalette::Base, palette::raised);
    pal.setColor(QPalette::Text, palette::textPrimary);
    pal.setColor(QPalette::Highlight, palette::accentStrong);
    pal.setColor(QPalette::HighlightedText, palette::textPrimary);
    m_portField->setPalette(pal);
    portCaption->setBuddy(m_portField);
    connect(m_portField, &QLineEdit::returnPressed, this, &ConnectPage::_startOnChosenPort);
    portRow->addWidget(m_portField, 0, Qt::AlignVCenter);
    auto *usePort = new DeskButton(QStringLiteral("Start on this port"), Icon::power, DeskButtonKind::primary, false);
    connect(usePort, &QAbstractButton::clicked, this, [this] { _startOnChosenPort(); });
    usePort->setObjectName(QStringLiteral("startOnPort"));
    portRow->addWidget(usePort, 0, Qt::AlignVCenter);
    portRow->addStretch(1);
    m_portSlot->addWidget(m_portRow);
}

void ConnectPage::_startOnChosenPort()
{
    if (!m_portField)
        return;
    bool ok = false;
    // ok turns false for an empty field or text that isn't a number. The upper limit has to be
    // tested before the cast to quint16, which would turn 70000 into 4464.
    const uint port = m_portField->text().toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        m_host.showMessage(QStringLiteral("Enter a port from 1 to 65535."), installFailedMs);
        m_portField->setFocus();
        return;
    }
    // The port is set before start() so that this start uses it. The signal goes out before the
    // start as well, so it tells of the choice and not of a successful start.
    m_setup.setPort(quint16(port));
    emit portChosen(quint16(port));
    m_server.start();
}

QWidget *ConnectPage::_buildPlayersSection()
{
    auto *w = new QWidget;
    auto *col = column(w);
    // The gap above the caption belongs to the section, so it goes when the section is hidden for
    // want of players.
    col->addSpacing(sectionGap);
    m_playersCaption = DeskLabel::sectionCaption(QString());
    m_playersCaption->setObjectName(QStringLiteral("playersCaption"));
    col->addWidget(m_playersCaption);
    col->addSpacing(captionGap);
    auto *rows = new QWidget;
    m_playerRows = column(rows);
    col->addWidget(new DeskCard(rows, 0));
    // A phone turned away while all slots are taken: said here, under the players, not
    // over them.
    m_refusedNote = new DeskLabel(QStringLiteral("A phone couldn’t join: all %1 player slots are taken.").arg(maxPlayers),
                                  type::TextStyle::small);
    m_refusedNote->setObjectName(QStringLiteral("refusedNote"));
    m_refusedNote->setColor(palette::warning);
    m_refusedNote->setContentsMargins(0, captionGap, 0, 0);
    m_refusedNote->hide();
    col->addWidget(m_refusedNote);
    m_refusedTimer = new QTimer(w);
    m_refusedTimer->setSingleShot(true);
    m_refusedTimer->setInterval(refusedNoteMs);
    connect(m_refusedTimer, &QTimer::timeout, m_refusedNote, &QWidget::hide);
    connect(&m_players, &PlayersView::phoneRefused, this, [this] {
        m_refusedNote->show();
        // Starting a running timer begins its time again: with a second refusal 10 seconds after
        // the first, the note stays until 40 seconds after the first.
        m_refusedTimer->start();
    });
    return w;
}

QWidget *ConnectPage::_buildChecksSection()
{
    auto *w = new QWidget;
    auto *col = column(w);
    col->addSpacing(sectionGap);
    col->addWidget(DeskLabel::sectionCaption(QStringLiteral("SYSTEM CHECK")));
    col->addSpacing(captionGap);
    auto *rows = new QWidget;
    auto *rowsColumn = column(rows);
    // Must follow the order of the rows from systemChecks(): this list picks the symbols, while
    // the contents are filled in later by index.
    const CheckRow order[] = {CheckRow::server, CheckRow::controller, CheckRow::firewall,
                              CheckRow::output};
    for (size_t i = 0; i < m_checkRows.size(); ++i) {
        if (i > 0)
            rowsColumn->addWidget(new Divider);
        m_checkRows[i] = new CheckRowWidget(rowSymbol(order[i]),
                                            [this](CheckAction a) { return _makeAction(a); });
        rowsColumn->addWidget(m_checkRows[i]);
    }
    col->addWidget(new DeskCard(rows, 0));
    return w;
}

// Makes a new control on each call and leaves placing it to the caller; nullptr means that the row
// has no control. Clicks are connected with the page as context, so they stop reaching it once it
// is destroyed.
QWidget *ConnectPage::_makeAction(CheckAction action)
{
    // onTap is auto because each lambda passed in has a type of its own.
    auto button = [this](const QString &label, std::optional<Icon> icon, auto onTap, DeskButtonKind kind) {
        auto *b = new DeskButton(label, icon, kind, true);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(b, &QAbstractButton::clicked, this, onTap);
        return b;
    };
    switch (action) {
    case CheckAction::none: return nullptr;
    case CheckAction::startServer:
        return button(QStringLiteral("Start"), std::nullopt, [this] { m_server.start(); },
                      DeskButtonKind::primary);
    // The spinner takes the place of the button, so there is nothing to press while the
    // installation runs.
    case CheckAction::installing: return new Spinner(palette::accent);
    case CheckAction::getDriver:
        return button(QStringLiteral("Get driver"), Icon::openInNew, [this] { m_host.openDriverPage(); },
                      DeskButtonKind::primary);
    case CheckAction::installDriver:
        return button(QStringLiteral("Install driver"), Icon::download, [this] { _installDriver(); },
                      DeskButtonKind::primary);
    case CheckAction::howToFix:
        return button(QStringLiteral("How to fix"), std::nullopt, [this] { m_host.go(Page::help); },
                      DeskButtonKind::secondary);
    case CheckAction::changeOutput:
        return button(QStringLiteral("Change"), std::nullopt, [this] { m_host.go(Page::keys); },
                      DeskButtonKind::secondary);
    }
    return nullptr;
}

void ConnectPage::addSection(QWidget *section)
{
    auto *page = static_cast<QVBoxLayout *>(layout());
    // The constructor leaves seven items, the stretch at index 6. The first added section goes in
    // at 6 and pushes the stretch to 7, and the next goes in at 7, so sections keep the order in
    // which they were added. The cast above holds because the constructor gave the page a
    // QVBoxLayout.
    page->insertWidget(page->count() - 1, section); // before the closing stretch
    _orderTabStops();
}

// The task isn't awaited: this returns as soon as the installation first has to wait, and the
// window stays responsive.
void ConnectPage::_installDriver() { runInstall(m_server, &m_host); }

void ConnectPage::refresh()
{
    _refreshPairing();
    _refreshPlayers();
    _refreshChecks();
    // Last, because _refreshPlayers() may have replaced rows that take part in the tab order.
    _orderTabStops();
}

void ConnectPage::_orderTabStops()
{
    // Rows made later (players, phones) would come last in the focus chain, after the
    // settings below them: Tab follows the page from top to bottom instead.
    QWidget *previous = nullptr;
    // Goes through the widget tree depth first, a parent before its children, in the order of
    // children(). It is a std::function so that the lambda can call itself by name.
    const std::function<void(QWidget *)> walk = [&](QWidget *parent) {
        for (QObject *child : parent->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            // Layouts, timers and other objects that aren't widgets are also children; a window
            // has a focus chain of its own.
            if (!widget || widget->isWindow())
                continue;
            if (widget->focusPolicy() & Qt::TabFocus) {
                // Links neighbours in pairs: for A, B and C it sets A to B, then B to C. Hidden
                // widgets are linked too, so showing one later doesn't call for a new order.
                if (previous)
                    QWidget::setTabOrder(previous, widget);
                previous = widget;
            }
            walk(widget);
        }
    };
    walk(this);
}

void ConnectPage::_refreshPairing()
{
    const bool running = m_setup.running();
    m_runningDetails->setVisible(running);
    m_stoppedDetails->setVisible(!running);
    if (!running) {
        // Takes the old code away, so a phone can't scan the address of a stopped server.
        m_qrTile->setText(QString());
        // Empty when the server is merely stopped; a value means that starting it failed, and that
        // alone brings up the port row.
        const auto problem = startProblem(m_setup);
        m_stoppedTitle->setText(problem ? QStringLiteral("The server couldn’t start")
                                        : QStringLiteral("The server is stopped"));
        m_stoppedText->setText(problem ? problem->message
                                       : QStringLiteral("Start it to get a pairing code for your phone."));
        if (problem && !m_portRow)
            _buildPortRow();
        if (m_portRow)
            m_portRow->setVisible(problem.has_value());
        m_startButton->setLabel(problem ? QStringLiteral("Try again") : QStringLiteral("Start server"));
        // A port one above the one taken is offered; what the user typed is kept.
        if (problem && (m_portField->text().isEmpty() || m_offeredFor != problem->port)) {
            m_offeredFor = problem->port;
            m_portField->setText(QString::number(problem->port < 65535 ? problem->port + 1 : 1024));
        }
        return;
    }
    const QString text = pairingText(m_setup.ip(), m_setup.port());
    m_qrTile->setText(text);
    const int players = int(m_players.list().size());
    const ServerStatus status = serverStatus(m_setup, m_players);
    m_dot->set(status.color, status.pulse);
    m_headline->setText(pairingHeadline(players));
    m_hint->setText(pairingHint(players));
    m_address->setText(text);

    m_others->setAddresses(m_setup.allIps(), m_setup.port());
}

void ConnectPage::_refreshPlayers()
{
    const auto players = m_players.list();
    // The section and its caption are brought up to date before the early return below, which
    // skips just the rows.
    m_playersSection->setVisible(!players.empty());
    m_playersCaption->setText(playersCaption(int(players.size())));

    std::vector<ShownPlayer> shown;
    for (const PlayerPtr &p : players)
        shown.push_back({p.get(), p->number(), p->address(), p->hasPad(), m_players.names().nameOf(p->trustId())});
    // The list holds what the rows are built from, including the player's identity and name. If
    // nothing differs, the rows stay, and with them the keyboard focus. The link is left out
    // because _showLink() updates it in place.
    if (shown == m_playersShown)
        return;
    m_playersShown = shown;

    // Emptied before the rows go, so that _showLink() can't find a row that is being retired.
    m_rowOf.clear();
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. Dividers go the same way as rows.
    while (QLayoutItem *item = m_playerRows->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    for (size_t i = 0; i < players.size(); ++i) {
        const PlayerPtr &player = players[i];
        if (i > 0)
            m_playerRows->addWidget(new Divider);
        // A shared pointer in the lambdas would keep the player alive for as long as its row; with
        // a weak one, a click after the player has gone does nothing.
        std::weak_ptr<ConnectedPlayer> weak = player;
        auto *row = new PlayerRow(player->number(), player->address(), player->hasPad(), m_setup.outputSystem());
        connect(row, &PlayerRow::disconnectRequested, this, [this, weak] {
            if (PlayerPtr p = weak.lock())
                m_players.disconnectPlayer(p);
        });
        connect(row, &PlayerRow::buzzRequested, this, [this, weak] {
            if (PlayerPtr p = weak.lock())
                m_players.buzz(p);
        });
        row->setLink(player->link());
        // Copied into the lambda below, so renaming works by id and doesn't need the player
        // object. A player with an empty id gets neither a name nor a rename connection.
        const QString trustId = player->trustId();
        if (!trustId.isEmpty()) {
            row->setName(shown[i].name, true);
            connect(row, &PlayerRow::renameRequested, this,
                    [this, trustId](const QString &name) { m_players.names().setName(trustId, name); });
        }
        m_rowOf[player.get()] = row;
        m_playerRows->addWidget(row);
    }
}

void ConnectPage::_showLink(const PlayerPtr &player)
{
    const auto row = m_rowOf.find(player.get());
    // The player may have no row yet, and the QPointer is null once the row is deleted; in both
    // cases the news is dropped, since a rebuild reads the link itself.
    if (row != m_rowOf.end() && row->second)
        row->second->setLink(player->link());
}

void ConnectPage::_refreshChecks()
{
    CheckInputs in;
    in.setup = m_setup.facts();
    in.installingDriver = m_host.installingDriver();
    in.mode = m_keyMapping.mode();
    const auto rows = systemChecks(in);
    for (size_t i = 0; i < rows.size(); ++i)
        m_checkRows[i]->set(rows[i]);
    // The enum value serves as index: controller is the second enumerator, so this is rows[1].
    const CheckRowState &pads = rows[size_t(CheckRow::controller)];
    const bool padsNeeded = in.mode != OutputMode::keyboard;
    // While the server is stopped the controller row is "off", which is neither of these states,
    // so the top card stays hidden. It is also hidden in keyboard mode, where games don't need the
    // pad.
    const bool problem = padsNeeded && (pads.state == Check::warn || pads.state == Check::error);
    // Filled before the card is shown; without a problem the hidden card just keeps its old
    // contents.
    if (problem)
        m_topProblem->set(pads);
    m_topProblemCard->setVisible(problem);
}

} // namespace corvane
