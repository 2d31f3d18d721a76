#include "server_screen.h"

#include "cross_fade.h"
#include "desk_label.h"
#include "metrics.h"
#include "palette.h"
#include "phone_limits.h"
#include "server_platform.h"
#include "settings_store.h"
#include "sidebar.h"
#include "system_tools.h"
#include "transient_message.h"
#include "type_scale.h"
#include "ws_server.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QProcess>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace corvane {

namespace sm = sidebarMetrics;

namespace {
// Content area spacing.
constexpr int contentPadH = 40;
constexpr int contentPadV = 28;
constexpr int titleGap = 6;
constexpr int subtitleGap = 28;
constexpr int startErrorMessageMs = 4000;
constexpr int refusalMessageMs = 4000;
constexpr qint64 refusalQuietMs = 30'000;
// A claimant tries again every few seconds: the message stays up while it does.
constexpr int claimMessageMs = 5000;
constexpr qint64 claimQuietMs = 4000;
constexpr int waitingMessageMs = 6000;
constexpr int followTurns = 4; // turns of the loop the view follows a card's change

// What the content area scrolls: exactly as tall as its content needs at its width.
// Without this the scroll area keeps it at least at the layout's minimum height, which
// adds up each page's narrowest arrangement (cards stacked, text wrapped at its
// narrowest) whatever the real width, and the page scrolls into empty space.
//
// The bottom spacing gives way before the page scrolls: content a few pixels taller
// than the view (up to that spacing) is not worth a scroll bar.
class ScrollContent : public QWidget {
public:
    QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int natural = _naturalHeight(width);
        const int over = natural - m_room;
        return over > 0 && over <= contentPadV ? m_room : natural;
    }

    // The height of the view it scrolls in.
    void setRoom(int height)
    {
        if (height == m_room)
            return;
        m_room = height;
        updateGeometry();
        _fitBottom();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        _fitBottom();
    }
    // A new page, or one that grew or shrank, at the same size.
    bool event(QEvent *event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest)
            _fitBottom();
        return handled;
    }

private:
    // As tall as the content needs with the whole bottom spacing.
    int _naturalHeight(int width) const
    {
        if (!layout())
            return 0;
        const int withMargins =
            std::max(layout()->totalHeightForWidth(width), layout()->totalMinimumHeightForWidth(width));
        return withMargins - layout()->contentsMargins().bottom() + contentPadV;
    }

    void _fitBottom()
    {
        if (!layout())
            return;
        const int bottom = contentPadV - std::clamp(_naturalHeight(width()) - height(), 0, contentPadV);
        QMargins margins = layout()->contentsMargins();
        if (margins.bottom() != bottom) {
            margins.setBottom(bottom);
            layout()->setContentsMargins(margins);
        }
    }

    int m_room = 0;
};

// Keeps the content's room in step with the height of the view it scrolls in.
class RoomWatch : public QObject {
public:
    RoomWatch(QWidget *viewport, ScrollContent *content) : QObject(viewport), m_content(content)
    {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_content->setRoom(static_cast<QWidget *>(watched)->height());
        return QObject::eventFilter(watched, event);
    }

private:
    ScrollContent *m_content;
};

} // namespace

// The screen as its pages see it.
class ScreenHost final : public PageHost {
public:
    explicit ScreenHost(ServerScreen &screen) : PageHost(&screen), m_screen(screen) {}
    void go(Page page) override { m_screen.go(page); }
    void showMessage(const QString &text, int durationMs) override { m_screen.showMessage(text, durationMs); }
    void showMessageWithAction(const QString &text, int durationMs, const QString &actionLabel,
                               std::function<void()> action) override
    {
        TransientMessage::show(&m_screen, text, durationMs, actionLabel, std::move(action));
    }
    bool installingDriver() const override { return m_screen.installingDriver(); }
    void setInstallingDriver(bool installing) override { m_screen.setInstallingDriver(installing); }
    void openDriverPage() override { m_screen.openDriverPage(); }
    void openGameControllers() override { m_screen.openGameControllers(); }
    QDateTime waitingSince(quint64 id) const override { return m_screen.waitingSince(id); }

private:
    ServerScreen &m_screen;
};

namespace {

void fillWith(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
} // namespace

ServerScreen::ServerScreen(WsServer &server, KeyMappingService &keyMapping, AppSettings &settings, PageFactory pages,
                           Seams seams, QWidget *parent)
    : QWidget(parent), m_server(server), m_host(new ScreenHost(*this)),
      m_context{server, keyMapping, settings, *m_host}, m_pages(std::move(pages)),
      m_seams(std::move(seams))
{
    _fillSeams();
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(_buildSidebar());
    auto *divider = new QWidget(this);
    divider->setFixedWidth(1);
    fillWith(divider, palette::line);
    root->addWidget(divider);
    root->addWidget(_buildContent(), 1);
    m_fade = new CrossFade(m_scroll);
    _followServer();

    _applyWidth(width());
    _showPage(false);
    _refresh();
}

void ServerScreen::_fillSeams()
{
    if (!m_seams.startProgram)
        m_seams.startProgram = [](const QString &program, const QStringList &arguments) {
            QProcess::startDetached(program, arguments);
        };
    if (!m_seams.openUrl)
        m_seams.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    if (!m_seams.openSettings)
        m_seams.openSettings = [] {
            return openUserSettings();
        };
}

QWidget *ServerScreen::_buildSidebar()
{
    // Brand, navigation, free space, server card.
    m_sidebar = new QWidget(this);
    fillWith(m_sidebar, palette::sidebar);
    m_sidebarLayout = new QVBoxLayout(m_sidebar);
    m_sidebarLayout->setSpacing(0);
    m_brand = new Brand(m_sidebar);
    m_sidebarLayout->addWidget(m_brand);
    m_sidebarLayout->addSpacing(sm::brandToNav);
    for (Page p : allPages) {
        auto *item = new NavItem(p, m_sidebar);
        connect(item, &QAbstractButton::clicked, this, [this, p] { go(p); });
        m_nav[static_cast<int>(p)] = item;
        m_sidebarLayout->addWidget(item);
        m_sidebarLayout->addSpacing(sm::navGap);
    }
    m_sidebarLayout->addStretch(1);
    m_card = new ServerCard(m_sidebar);
    connect(m_card, &ServerCard::startRequested, this, &ServerScreen::_startServer);
    connect(m_card, &ServerCard::stopRequested, this, &ServerScreen::_stopServer);
    m_sidebarLayout->addWidget(m_card);
    return m_sidebar;
}

QWidget *ServerScreen::_buildContent()
{
    // Scrolls; a column of at most 1040, centred, from the top.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar's place is kept on every page (drawn empty while there is nothing to
    // scroll), so that the content does not shift sideways when a page needs one.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fillWith(m_scroll->viewport(), palette::background);
    auto *host = new ScrollContent;
    new RoomWatch(m_scroll->viewport(), host);
    fillWith(host, palette::background);
    auto *hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(contentPadH, contentPadV, contentPadH, contentPadV);
    hostLayout->setSpacing(0);
    m_column = new QWidget(host);
    m_column->setMaximumWidth(contentMaxWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    m_title = new DeskLabel(QString(), type::TextStyle::pageTitle, m_column);
    m_subtitle = new DeskLabel(QString(), type::TextStyle::body, m_column);
    m_columnLayout->addWidget(m_title);
    m_columnLayout->addSpacing(titleGap);
    m_columnLayout->addWidget(m_subtitle);
    m_columnLayout->addSpacing(subtitleGap);
    // The column grows to its maximum first; then the two sides share what is left.
    auto *centred = new QHBoxLayout;
    centred->setSpacing(0);
    centred->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    centred->addWidget(m_column);
    centred->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    hostLayout->addLayout(centred);
    hostLayout->addStretch(1);
    m_scroll->setWidget(host);
    return m_scroll;
}

void ServerScreen::_followServer()
{
    // The card follows the set-up (running, address, why a start failed) and the players;
    // the Connect item's badge and the word about a new phone follow the phones waiting.
    connect(&m_server.setup(), &SetupView::changed, this, [this] {
        _refreshCard();
        _checkStartError();
        emit refreshed();
    });
    connect(&m_server.players(), &PlayersView::changed, this, [this] {
        _refreshCard();
        emit refreshed();
    });
    connect(&m_server.admission(), &AdmissionView::changed, this, [this] {
        _refreshWaiting();
        emit refreshed();
    });
    connect(&m_server.players(), &PlayersView::phoneRefused, this, &ServerScreen::_onPhoneRefused);
    connect(&m_server.players(), &PlayersView::identityClaimed, this, &ServerScreen::_onIdentityClaimed);
}

ServerScreen::~ServerScreen()
{
    // The body may refer to this screen through its context: let it go first.
    delete m_body.data();
}

NavItem *ServerScreen::navItem(Page page) const { return m_nav[static_cast<int>(page)]; }

ServerStatus ServerScreen::status() const { return serverStatus(m_server.setup(), m_server.players()); }

bool ServerScreen::fading() const { return m_fade->running(); }

void ServerScreen::showMessage(const QString &text, int durationMs) { TransientMessage::show(this, text, durationMs); }

void ServerScreen::go(Page page)
{
    if (m_page == Page::test && page != Page::test)
        m_server.onscreenPad().release();
    if (page == m_page) {
        _refresh();
        return;
    }
    m_page = page;
    _showPage(isVisible());
    _refresh();
    emit pageChanged(page);
}

void ServerScreen::_showPage(bool fade)
{
    QPixmap before;
    if (fade && m_scroll->viewport()->isVisible())
        before = m_scroll->grab();

    const PageInfo &info = pageInfo(m_page);
    m_title->setText(info.title);
    m_subtitle->setText(info.subtitle);
    if (m_body) {
        m_columnLayout->removeWidget(m_body);
        delete m_body.data();
    }
    m_body = m_pages ? m_pages(m_page, m_context) : nullptr;
    if (m_body) {
        m_columnLayout->addWidget(m_body);
        // Now, not on the next turn of the loop as the layout would: a hidden body is left
        // out of the layout, and the fade below takes its picture of the page at once.
        m_body->show();
    }
    m_scroll->verticalScrollBar()->setValue(0);
    for (NavItem *item : m_nav)
        item->setSelected(item->page() == m_page);

    if (!before.isNull()) {
        // Lay the new page out now so that its picture is the one the user will see. Each
        // round lets one level pass its new size up (body, column, scrolled content).
        for (int level = 0; level < 4; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_fade->setGeometry(m_scroll->rect());
        m_fade->hide();
        const QPixmap after = m_scroll->grab();
        m_fade->start(before, after, palette::background, fadeMs);
    }
}

void ServerScreen::_refreshCard()
{
    const SetupView &setup = m_server.setup();
    const bool running = setup.running();
    const auto problem = startProblem(setup);
    const QString detail = running   ? setup.ip() + QLatin1Char(':') + QString::number(setup.port())
                           : problem ? problem->brief
                                     : QStringLiteral("Phones can’t connect");
    m_card->set(status(), running, detail, problem ? problem->message : QString());
}

void ServerScreen::_refresh()
{
    _refreshCard();
    _checkStartError();
    _refreshWaiting();
    emit refreshed();
}

void ServerScreen::_refreshWaiting()
{
    const int waiting = int(m_server.admission().waitingPhones().size());
    if (waiting != navItem(Page::connect)->badge() && m_page == Page::connect)
        _keepViewStill();
    navItem(Page::connect)->setBadge(waiting);
    _tellOfWaitingPhones();
}

void ServerScreen::_tellOfWaitingPhones()
{
    // On another page the owner would not see a new phone wait: say so once per phone.
    std::map<quint64, QDateTime> now;
    for (const WaitingPhone &phone : m_server.admission().waitingPhones()) {
        const auto seen = m_waitingSeen.find(phone.id);
        now[phone.id] = seen != m_waitingSeen.end() ? seen->second : QDateTime::currentDateTimeUtc();
        if (seen != m_waitingSeen.end())
            continue;
        if (m_page != Page::connect)
            showMessage(QStringLiteral("A phone at %1 wants to join — allow it on the Connect page.").arg(phone.address),
                        waitingMessageMs);
        emit phoneWaiting(phone);
    }
    m_waitingSeen = std::move(now);
}

void ServerScreen::_keepViewStill()
{
    // Cards that come and go at the top of the page must not move what the user looks at
    // (under the pointer, or at the top of the view): the view follows the cards' change
    // in height. At the top of the page with the pointer elsewhere, the card simply comes
    // into view.
    QWidget *viewport = m_scroll->viewport();
    QWidget *content = m_scroll->widget();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    QPointer<QWidget> cards = content->findChild<QWidget *>(QStringLiteral("waitingPhones"));
    if (!cards)
        return;
    QPoint at = viewport->mapFromGlobal(QCursor::pos());
    if (!viewport->underMouse() || !viewport->rect().contains(at)) {
        if (bar->value() == 0)
            return;
        at = QPoint(viewport->width() / 2, 0);
    }
    const int bottomBefore = cards->isVisible() ? cards->mapTo(content, QPoint(0, cards->height())).y()
                                                : cards->mapTo(content, QPoint()).y();
    if (content->mapFrom(viewport, at).y() < bottomBefore)
        return; // the user looks at the cards themselves
    _followCards(cards, bottomBefore, 0, followTurns);
}

void ServerScreen::_followCards(QPointer<QWidget> cards, int bottomBefore, int applied, int turnsLeft)
{
    // The page takes the change over a few turns of the loop (it follows the same
    // notification, after this screen; then each level of the layout passes its size up):
    // the view follows until it has settled.
    QTimer::singleShot(0, this, [this, cards, bottomBefore, applied, turnsLeft] {
        if (!cards)
            return;
        QWidget *content = m_scroll->widget();
        QScrollBar *bar = m_scroll->verticalScrollBar();
        for (int level = 0; level < 4; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int bottom = cards->isVisible() ? cards->mapTo(content, QPoint(0, cards->height())).y()
                                              : cards->mapTo(content, QPoint()).y();
        const int change = bottom - bottomBefore;
        if (change != applied) {
            bar->setValue(bar->value() + change - applied);
            // A card is now above the view: say where it is (once).
            if (applied == 0 && change > 0 && cards->isVisible() && cards->mapTo(content, QPoint()).y() < bar->value())
                showMessage(QStringLiteral("A phone wants to join — its card is at the top of this page."),
                            waitingMessageMs);
        }
        if (turnsLeft > 1)
            _followCards(cards, bottomBefore, change, turnsLeft - 1);
    });
}

QDateTime ServerScreen::waitingSince(quint64 id) const
{
    const auto seen = m_waitingSeen.find(id);
    return seen != m_waitingSeen.end() ? seen->second : QDateTime();
}

void ServerScreen::_checkStartError()
{
    // The card and the Connect page keep showing why until a start succeeds. Each failed
    // start is told once more, so that pressing Start again is answered; the Connect page
    // says it at its top already.
    const int failures = m_server.setup().startFailures();
    if (failures == m_failuresShown)
        return;
    m_failuresShown = failures;
    const auto problem = startProblem(m_server.setup());
    if (problem && m_page != Page::connect)
        showMessage(QStringLiteral("Couldn’t start the server. ") + problem->message, startErrorMessageMs);
}

void ServerScreen::_onPhoneRefused()
{
    // A turned-away phone tries again every few seconds: said once, then again only
    // after a while.
    if (m_refusalShown.isValid() && m_refusalShown.elapsed() < refusalQuietMs)
        return;
    // The Connect page says it under its players, where a message would cover them.
    if (m_body && m_body->findChild<QWidget *>(QStringLiteral("refusedNote")))
        return;
    m_refusalShown.start();
    showMessage(QStringLiteral("A phone couldn’t join: all %1 player slots are taken.").arg(maxPlayers), refusalMessageMs);
}

void ServerScreen::_onIdentityClaimed(int number)
{
    if (m_claimShown.isValid() && m_claimShown.elapsed() < claimQuietMs)
        return;
    m_claimShown.start();
    showMessage(QStringLiteral("Refused: another device claims to be Player %1’s phone. Player %1 plays on.").arg(number),
                claimMessageMs);
}

void ServerScreen::_startServer()
{
    // Not awaited: the screen follows the server's notifications.
    m_server.start();
}

void ServerScreen::_stopServer() { m_server.stop(); }

void ServerScreen::setInstallingDriver(bool installing)
{
    if (installing == m_installingDriver)
        return;
    m_installingDriver = installing;
    emit m_host->installingDriverChanged(installing);
}

void ServerScreen::openGameControllers()
{
    const QString dir = m_seams.systemDir.isEmpty() ? defaultSystemDir() : m_seams.systemDir;
    const QString control = systemProgram(dir, QStringLiteral("control"));
    if (control.isEmpty())
        return; // no system folder: nothing found by bare name may run
    m_seams.startProgram(control, {QStringLiteral("joy.cpl")});
}

void ServerScreen::openDriverPage()
{
    const auto settings = m_seams.openSettings();
    const QString address = settings->value(driverPageKey, defaultDriverPage).toString();
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid())
        m_seams.openUrl(url);
}

void ServerScreen::resizeEvent(QResizeEvent *event)
{
    _applyWidth(event->size().width());
    m_fade->setGeometry(m_scroll->rect());
    QWidget::resizeEvent(event);
}

void ServerScreen::_applyWidth(int width)
{
    const bool compact = width < compactBelow;
    m_compact = compact;
    m_sidebar->setFixedWidth(compact ? sm::compactWidth : sm::wideWidth);
    const int padH = compact ? sm::padHCompact : sm::padH;
    m_sidebarLayout->setContentsMargins(padH, sm::padTop, padH, sm::padBottom);
    m_brand->setCompact(compact);
    for (NavItem *item : m_nav)
        item->setCompact(compact);
    m_card->setCompact(compact);
    _refreshCard();
}

void ServerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstFrameDone)
        return;
    // The server starts once the first frame is on screen: the window draws and flushes
    // while it handles its first expose; the start follows on the next turn of the loop.
    if (QWindow *handle = window()->windowHandle()) {
        if (handle->isExposed())
            _onFirstFrame();
        else
            handle->installEventFilter(this);
    }
}

bool ServerScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_firstFrameDone && event->type() == QEvent::Expose) {
        auto *handle = qobject_cast<QWindow *>(watched);
        if (handle && handle->isExposed()) {
            handle->removeEventFilter(this);
            _onFirstFrame();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ServerScreen::startServerNow()
{
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    _startServer();
}

void ServerScreen::_onFirstFrame()
{
    m_firstFrameDone = true;
    QTimer::singleShot(0, this, [this] { _startServer(); });
}

} // namespace corvane
