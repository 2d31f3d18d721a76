/*
 * Builds the page for trying the virtual controller from the PC: a status banner above a card with
 * the controller panel. Each change signal from the server reruns the banner rebuild, which picks
 * one of three states and sets the colour, icon and text from it. Panel input goes to the server
 * through testUpdate, and the server's last state comes back to the panel through a signal.
 */
#include "test_page.h"

#include "desk_button.h"
#include "desk_card.h"
#include "desk_label.h"
#include "icon_widgets.h"
#include "page_host.h"
#include "palette.h"
#include "test_controller_panel.h"
#include "uinput_texts.h"
#include "ws_server.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int bannerRadius = 10;

// The banner's faint fill and border in its colour.
class BannerBox : public QWidget {
public:
    explicit BannerBox(QWidget *parent) : QWidget(parent) {}
    void setColor(const QColor &c)
    {
        m_color = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette::withAlpha(m_color, 0.35), 1.0));
        p.setBrush(palette::withAlpha(m_color, 0.10));
        // The 1-pixel pen is centred on the path, so half a pixel of inset keeps the whole stroke
        // inside the widget: a width of 100 gives edges at 0.5 and 99.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), bannerRadius, bannerRadius);
    }

private:
    QColor m_color = palette::warning;
};

} // namespace

TestPage::TestPage(WsServer &server, PageHost &host, QWidget *parent)
    : QWidget(parent), m_server(server)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *banner = new BannerBox(this);
    banner->setObjectName(QStringLiteral("testBanner"));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(10);
    m_bannerIcon = new IconView(Icon::info, 18, palette::warning, banner);
    row->addWidget(m_bannerIcon, 0, Qt::AlignVCenter);
    m_bannerText = new DeskLabel(QString(), type::TextStyle::small, banner);
    m_bannerText->setColor(palette::textPrimary);
    row->addWidget(m_bannerText, 1, Qt::AlignVCenter);
    // The lambda holds the host by reference, so the host must outlive this button.
    m_joyButton = new DeskButton(QStringLiteral("Open joy.cpl"), Icon::openInNew, [&host] { host.openGameControllers(); },
                                 DeskButtonKind::secondary, true, banner);
    row->addWidget(m_joyButton, 0, Qt::AlignVCenter);
    m_bannerBox = banner;
    column->addWidget(banner);

    m_panel = new TestControllerPanel([this](const CorvaneState &state) { m_server.testUpdate(state); });
    // The signal connected below brings only later changes, so the panel gets the current state
    // first.
    m_panel->setPhoneState(server.lastState());
    connect(&server, &WsServer::lastStateChanged, m_panel, &TestControllerPanel::setPhoneState);
    column->addWidget(new DeskCard(m_panel, 24, this));
    column->addStretch(1);

    connect(&server, &WsServer::changed, this, &TestPage::_rebuildBanner);
    // Fills the still empty banner. It must come after the icon, label, button and box are
    // created, as it uses them without null checks.
    _rebuildBanner();
}

QString TestPage::bannerText() const { return m_bannerText->text(); }

void TestPage::_rebuildBanner()
{
    const bool running = m_server.running();
    const bool bridge = m_server.vigemAvailable();
    // A stopped server wins over the bridge: not running with the bridge available still gives
    // stopped, and bridgeDown needs a running server.
    m_banner = !running ? Banner::stopped : bridge ? Banner::live : Banner::bridgeDown;
    QColor color;
    switch (m_banner) {
    case Banner::stopped:
        color = palette::warning;
        m_bannerIcon->setIcon(Icon::info);
        m_bannerText->setText(QStringLiteral("Start the server first, then use the test controller."));
        break;
    case Banner::live:
        color = palette::success;
        m_bannerIcon->setIcon(Icon::checkCircle);
        m_bannerText->setText(m_server.outputSystem() == OutputSystem::uinput
                                  ? uinput_texts::liveBanner()
                                  : QStringLiteral("Virtual Xbox 360 controller is live. Open Game "
                                                   "Controllers (joy.cpl) to watch it respond."));
        break;
    case Banner::bridgeDown:
        color = palette::danger;
        m_bannerIcon->setIcon(Icon::error);
        m_bannerText->setText(QString::fromUtf8("The virtual controller isn’t active. Fix it on the Connect page first."));
        break;
    }
    m_bannerIcon->setColor(color);
    // The cast holds because the constructor stores a BannerBox in this member.
    static_cast<BannerBox *>(m_bannerBox)->setColor(color);
    // joy.cpl is Windows' own panel.
    m_joyButton->setVisible(bridge && m_server.outputSystem() != OutputSystem::uinput);
}

} // namespace corvane
