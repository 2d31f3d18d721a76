#pragma once

#include "page.h"
#include "page_context.h"
#include "page_host.h"
#include "phone_trust.h"
#include "server_status.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSettings>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <map>
#include <set>

class QScrollArea;
class QVBoxLayout;

namespace corvane {

class AppSettings;
class Brand;
class CrossFade;
class DeskLabel;
class KeyMappingService;
class NavItem;
class ServerCard;
class WsServer;

// The single screen of the main window: sidebar (brand, navigation, server card) and the
// content area with the title, subtitle and body of the page shown.
class ServerScreen : public QWidget {
    Q_OBJECT
public:
    // Outside programs and the browser, replaced in tests.
    struct Seams {
        // Folder that `control` is started from; empty: the system folder.
        QString systemDir;
        // Starts a program without a shell and without waiting.
        std::function<void(const QString &program, const QStringList &arguments)> startProgram;
        // Hands an address to the default browser.
        std::function<void(const QUrl &url)> openUrl;
        // The settings store holding the driver page's address.
        std::function<std::unique_ptr<QSettings>()> openSettings;
    };

    static constexpr int compactBelow = 900;
    static constexpr int fadeMs = 180;
    static constexpr int contentMaxWidth = 1040;
    static inline const QString driverPageKey = QStringLiteral("driver_page_url");
    static inline const QString defaultDriverPage = QStringLiteral("https://github.com/nefarius/ViGEmBus/releases");

    ServerScreen(WsServer &server, KeyMappingService &keyMapping, AppSettings &settings, PageFactory pages = {},
                 Seams seams = {}, QWidget *parent = nullptr);
    ~ServerScreen() override;

    Page page() const { return m_page; }
    // Switches pages; leaving the Test Controller page releases the test pad.
    void go(Page page);
    // Starts the server without waiting for the first frame (the window starts hidden).
    void startServerNow();

    // Windows Game Controllers panel: `control joy.cpl`, not waited for.
    void openGameControllers();
    // The driver's public download page in the browser; the result is not looked at.
    void openDriverPage();

    bool installingDriver() const { return m_installingDriver; }
    void setInstallingDriver(bool installing);

    // What the pages are given of this screen.
    PageHost &host() const { return *m_host; }

    ServerStatus status() const;
    // When this screen first saw the phone wait; invalid when it does not wait.
    QDateTime waitingSince(quint64 id) const;
    bool compact() const { return m_compact; }
    bool fading() const;
    // Shows text at the bottom of the window.
    void showMessage(const QString &text, int durationMs);

    // Parts, for tests.
    QWidget *body() const { return m_body; }
    QWidget *sidebar() const { return m_sidebar; }
    ServerCard *serverCard() const { return m_card; }
    NavItem *navItem(Page page) const;
    DeskLabel *titleLabel() const { return m_title; }
    DeskLabel *subtitleLabel() const { return m_subtitle; }
    QScrollArea *scrollArea() const { return m_scroll; }
    CrossFade *crossFade() const { return m_fade; }

signals:
    void pageChanged(corvane::Page page);
    // After each refresh from the server's state (of any of its areas).
    void refreshed();
    // A phone began to wait for the owner's answer (once per phone).
    void phoneWaiting(const corvane::WaitingPhone &phone);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _fillSeams();
    QWidget *_buildSidebar();
    QWidget *_buildContent();
    void _followServer();
    void _refresh();
    void _refreshCard();
    void _refreshWaiting();
    void _keepViewStill();
    void _followCards(QPointer<QWidget> cards, int bottomBefore, int applied, int turnsLeft);
    void _applyWidth(int width);
    void _showPage(bool fade);
    void _startServer();
    void _stopServer();
    void _checkStartError();
    void _onPhoneRefused();
    void _onIdentityClaimed(int number);
    void _tellOfWaitingPhones();
    void _onFirstFrame();

    WsServer &m_server;
    PageHost *m_host;
    PageContext m_context;
    PageFactory m_pages;
    Seams m_seams;

    Page m_page = Page::connect;
    bool m_installingDriver = false;
    bool m_compact = false;
    bool m_firstFrameDone = false;
    int m_failuresShown = 0;
    QElapsedTimer m_refusalShown;
    QElapsedTimer m_claimShown;
    std::map<quint64, QDateTime> m_waitingSeen; // each waiting phone, since when


    QWidget *m_sidebar;
    QVBoxLayout *m_sidebarLayout;
    Brand *m_brand;
    std::array<NavItem *, allPages.size()> m_nav{}; // indexed by Page
    ServerCard *m_card;
    QScrollArea *m_scroll;
    QWidget *m_column;
    DeskLabel *m_title;
    DeskLabel *m_subtitle;
    QVBoxLayout *m_columnLayout;
    QPointer<QWidget> m_body;
    CrossFade *m_fade;
};

} // namespace corvane
