#include "connect_page.h"

#include "connect_widgets.h"
#include "desk_button.h"
#include "desk_card.h"
#include "desk_label.h"
#include "icon_widgets.h"
#include "key_mapping_service.h"
#include "metrics.h"
#include "palette.h"
#include "pulse_dot.h"
#include "qr_tile.h"
#include "page_host.h"
#include "server_status.h"
#include "type_scale.h"
#include "ws_server.h"

#include <QBoxLayout>
#include <QCoro/QCoroTask>

namespace corvane {

namespace {
constexpr int sectionGap = 28;
constexpr int captionGap = 12;
constexpr int dotGap = 10;
constexpr int headlineGap = 6;
constexpr int addressCaptionGap = 22;
constexpr int addressGap = 8;
constexpr int startGap = 18;
constexpr int playerPadH = 20;
constexpr int playerPadV = 12;
constexpr int playerBadgeGap = 14;
constexpr int playerLinesGap = 2;
constexpr int disconnectIcon = 18;
constexpr int installFailedMs = 4000;

Icon rowSymbol(CheckRow row)
{
    switch (row) {
    case CheckRow::server: return Icon::dns;
    case CheckRow::controller: return Icon::gamepad;
    case CheckRow::firewall: return Icon::shield;
    case CheckRow::output: return Icon::output;
    }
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
    host->setInstallingDriver(true);
    const bool ok = co_await server.installDriver();
    if (!host)
        co_return; // the window has gone
    host->setInstallingDriver(false);
    if (!ok)
        host->showMessage(QStringLiteral("Driver installation failed or was cancelled."), installFailedMs);
}

} // namespace

namespace {

// Two items: the tile and the details.
class PairLayout : public QLayout {
public:
    explicit PairLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~PairLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override
    {
        return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _arrange(QRect(0, 0, width, 0), false); }

    QSize sizeHint() const override
    {
        if (m_items.size() < 2)
            return {};
        const QSize tile = m_items[0]->sizeHint();
        const int width = std::max(PairPanel::sideBySideWidth,
                                   tile.width() + PairPanel::sideGap + m_items[1]->sizeHint().width());
        return {width, heightForWidth(width)};
    }
    // The narrowest width, and the lowest height of any width (side by side, as tall as
    // the tile): the height the panel needs at its real width is heightForWidth's.
    QSize minimumSize() const override
    {
        if (m_items.size() < 2)
            return {};
        const int width = std::max(m_items[0]->minimumSize().width(), m_items[1]->minimumSize().width());
        return {width, m_items[0]->sizeHint().height()};
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        _arrange(rect, true);
    }

private:
    int _arrange(const QRect &rect, bool apply) const
    {
        if (m_items.size() < 2)
            return 0;
        QLayoutItem *tile = m_items[0];
        QLayoutItem *details = m_items[1];
        const QSize t = tile->sizeHint();
        const int w = rect.width();
        const auto detailsHeight = [&](int dw) {
            return details->hasHeightForWidth() ? details->heightForWidth(dw) : details->sizeHint().height();
        };
        if (w >= PairPanel::sideBySideWidth) {
            const int dw = w - t.width() - PairPanel::sideGap;
            const int dh = detailsHeight(dw);
            const int h = std::max(t.height(), dh);
            if (apply) {
                const int top = rect.y() + std::max(0, rect.height() - h) / 2;
                tile->setGeometry(QRect(rect.x(), top + (h - t.height()) / 2, t.width(), t.height()));
                details->setGeometry(QRect(rect.x() + t.width() + PairPanel::sideGap, top + (h - dh) / 2, dw, dh));
            }
            return h;
        }
        const int dh = detailsHeight(w);
        if (apply) {
            tile->setGeometry(QRect(rect.x() + (w - t.width()) / 2, rect.y(), t.width(), t.height()));
            details->setGeometry(QRect(rect.x(), rect.y() + t.height() + PairPanel::stackedGap, w, dh));
        }
        return t.height() + PairPanel::stackedGap + dh;
    }

    QList<QLayoutItem *> m_items;
};

} // namespace

PairPanel::PairPanel(QWidget *tile, QWidget *details, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new PairLayout(this);
    layout->addWidget(tile);
    layout->addWidget(details);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

ConnectPage::ConnectPage(WsServer &server, KeyMappingService &keyMapping, PageHost &host, QWidget *parent)
    : QWidget(parent), m_server(server), m_keyMapping(keyMapping), m_host(host)
{
    auto *page = column(this);

    m_qrTile = new QrTile;
    m_qrTile->setPlaceholderIcon(icons::qicon(Icon::qrCode, palette::textFaint, QrTile::symbolSize));
    auto *details = new QWidget;
    auto *detailsColumn = column(details);
    m_runningDetails = _buildRunningDetails();
    m_stoppedDetails = _buildStoppedDetails();
    detailsColumn->addWidget(m_runningDetails);
    detailsColumn->addWidget(m_stoppedDetails);
    m_pairPanel = new PairPanel(m_qrTile, details);
    page->addWidget(new DeskCard(m_pairPanel, metrics::cardInset));

    m_playersSection = _buildPlayersSection();
    page->addWidget(m_playersSection);
    page->addWidget(_buildChecksSection());
    page->addStretch(1);

    connect(&m_server, &WsServer::changed, this, &ConnectPage::refresh);
    connect(&m_keyMapping, &KeyMappingService::changed, this, &ConnectPage::refresh);
    connect(&m_host, &PageHost::installingDriverChanged, this, &ConnectPage::refresh);
    refresh();
}

QWidget *ConnectPage::_buildRunningDetails()
{
    auto *w = new QWidget;
    auto *col = column(w);
    auto *headRow = new QHBoxLayout;
    headRow->setSpacing(dotGap);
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
    col->addWidget(new DeskLabel(QStringLiteral("OR ENTER THIS ADDRESS"), type::TextStyle::sectionLabel,
                                 DeskLabel::Mode::elided));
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
    col->addWidget(new DeskLabel(QStringLiteral("The server is stopped"), type::TextStyle::cardTitle));
    col->addSpacing(headlineGap);
    col->addWidget(new DeskLabel(QStringLiteral("Start it to get a pairing code for your phone."),
                                 type::TextStyle::body));
    col->addSpacing(startGap);
    auto *start = new DeskButton(
        QStringLiteral("Start server"), Icon::power, [this] { m_server.start(); },
        DeskButtonKind::primary, false);
    start->setObjectName(QStringLiteral("startServer"));
    col->addWidget(start, 0, Qt::AlignLeft);
    return w;
}

QWidget *ConnectPage::_buildPlayersSection()
{
    auto *w = new QWidget;
    auto *col = column(w);
    col->addSpacing(sectionGap);
    m_playersCaption = new DeskLabel(QString(), type::TextStyle::sectionLabel, DeskLabel::Mode::elided);
    m_playersCaption->setObjectName(QStringLiteral("playersCaption"));
    col->addWidget(m_playersCaption);
    col->addSpacing(captionGap);
    auto *rows = new QWidget;
    m_playerRows = column(rows);
    col->addWidget(new DeskCard(rows, 0));
    return w;
}

QWidget *ConnectPage::_buildChecksSection()
{
    auto *w = new QWidget;
    auto *col = column(w);
    col->addSpacing(sectionGap);
    col->addWidget(new DeskLabel(QStringLiteral("SYSTEM CHECK"), type::TextStyle::sectionLabel,
                                 DeskLabel::Mode::elided));
    col->addSpacing(captionGap);
    auto *rows = new QWidget;
    auto *rowsColumn = column(rows);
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

QWidget *ConnectPage::_makeAction(CheckAction action)
{
    auto button = [](const QString &label, std::optional<Icon> icon, DeskButton::Action onTap,
                     DeskButtonKind kind) {
        auto *b = new DeskButton(label, icon, std::move(onTap), kind, true);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return b;
    };
    switch (action) {
    case CheckAction::none: return nullptr;
    case CheckAction::startServer:
        return button(QStringLiteral("Start"), std::nullopt, [this] { m_server.start(); },
                      DeskButtonKind::primary);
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

void ConnectPage::_installDriver() { runInstall(m_server, &m_host); }

void ConnectPage::refresh()
{
    _refreshPairing();
    _refreshPlayers();
    _refreshChecks();
}

void ConnectPage::_refreshPairing()
{
    const bool running = m_server.running();
    m_runningDetails->setVisible(running);
    m_stoppedDetails->setVisible(!running);
    if (!running) {
        m_qrTile->setText(QString());
        return;
    }
    const QString text = pairingText(m_server.ip(), m_server.port());
    m_qrTile->setText(text);
    const int players = int(m_server.players().size());
    const ServerStatus status = serverStatus(m_server);
    m_dot->set(status.color, status.pulse);
    m_headline->setText(pairingHeadline(players));
    m_hint->setText(pairingHint(players));
    m_address->setText(text);

    m_others->setAddresses(m_server.allIps(), m_server.port());
}

void ConnectPage::_refreshPlayers()
{
    const auto players = m_server.players();
    m_playersSection->setVisible(!players.empty());
    m_playersCaption->setText(playersCaption(int(players.size())));

    std::vector<ShownPlayer> shown;
    for (const PlayerPtr &p : players)
        shown.push_back({p.get(), p->number(), p->address(), p->hasPad()});
    if (shown == m_playersShown)
        return;
    m_playersShown = shown;

    while (QLayoutItem *item = m_playerRows->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    for (size_t i = 0; i < players.size(); ++i) {
        const PlayerPtr &player = players[i];
        if (i > 0)
            m_playerRows->addWidget(new Divider);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("playerRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(playerPadH, playerPadV, playerPadH, playerPadV);
        layout->setSpacing(0);
        layout->addWidget(new PlayerBadge(player->number()), 0, Qt::AlignVCenter);
        layout->addSpacing(playerBadgeGap);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(0);
        lines->addWidget(new DeskLabel(QStringLiteral("Player ") + QString::number(player->number()),
                                       type::TextStyle::strong, DeskLabel::Mode::elided));
        lines->addSpacing(playerLinesGap);
        auto *detail = new DeskLabel(playerDetail(player->address(), player->number(), player->hasPad(),
                                                  m_server.outputSystem()),
                                     type::TextStyle::small);
        detail->setObjectName(QStringLiteral("playerDetail"));
        lines->addWidget(detail);
        layout->addLayout(lines, 1);
        std::weak_ptr<ConnectedPlayer> weak = player;
        auto *disconnect = new IconButton(
            Icon::linkOff, disconnectIcon, palette::textMuted, QStringLiteral("Disconnect this phone"),
            [this, weak] {
                if (PlayerPtr p = weak.lock())
                    m_server.disconnectPlayer(p);
            });
        disconnect->setObjectName(QStringLiteral("disconnect"));
        layout->addWidget(disconnect, 0, Qt::AlignVCenter);
        m_playerRows->addWidget(row);
    }
}

void ConnectPage::_refreshChecks()
{
    CheckInputs in;
    in.running = m_server.running();
    in.port = m_server.port();
    in.vigemAvailable = m_server.vigemAvailable();
    in.driverMissing = m_server.driverMissing();
    in.firewallStatus = m_server.firewallStatus();
    in.hasInstaller = m_server.installerPath().has_value();
    in.installingDriver = m_host.installingDriver();
    in.mode = m_keyMapping.mode();
    in.system = m_server.outputSystem();
    const auto rows = systemChecks(in);
    for (size_t i = 0; i < rows.size(); ++i)
        m_checkRows[i]->set(rows[i]);
}

} // namespace corvane
