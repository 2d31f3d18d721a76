#include "onscreen_pad_page.h"

#include "desk_button.h"
#include "desk_card.h"
#include "desk_label.h"
#include "icon_widgets.h"
#include "page.h"
#include "page_host.h"
#include "phone_limits.h"
#include "metrics.h"
#include "palette.h"
#include "rounded_box.h"
#include "onscreen_pad_panel.h"
#include "onscreen_pad_view.h"
#include "setup_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane {

OnscreenPadPage::OnscreenPadPage(OnscreenPadView &pad, const SetupView &setup, PageHost &host, QWidget *parent)
    : QWidget(parent), m_pad(pad), m_setup(setup)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::bannerToCard);

    auto *banner = new RoundedBox(metrics::bannerRadius, {}, {}, this);
    banner->setObjectName(QStringLiteral("testBanner"));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(metrics::bannerPadLeft, metrics::bannerPad, metrics::bannerPad, metrics::bannerPad);
    row->setSpacing(metrics::bannerGap);
    m_bannerIcon = new IconView(Icon::info, metrics::bannerIconSize, palette::warning, banner);
    row->addWidget(m_bannerIcon, 0, Qt::AlignVCenter);
    m_bannerText = new DeskLabel(QString(), type::TextStyle::small, banner);
    m_bannerText->setColor(palette::textPrimary);
    row->addWidget(m_bannerText, 1, Qt::AlignVCenter);
    m_joyButton = new DeskButton(QStringLiteral("Open joy.cpl"), Icon::openInNew, DeskButtonKind::secondary, true, banner);
    connect(m_joyButton, &QAbstractButton::clicked, this, [&host] { host.openGameControllers(); });
    row->addWidget(m_joyButton, 0, Qt::AlignVCenter);
    m_fixButton = new DeskButton(QStringLiteral("How to fix"), std::nullopt, DeskButtonKind::secondary, true, banner);
    connect(m_fixButton, &QAbstractButton::clicked, this, [&host] { host.go(Page::help); });
    row->addWidget(m_fixButton, 0, Qt::AlignVCenter);
    m_bannerBox = banner;
    column->addWidget(banner);

    m_panel = new OnscreenPadPanel;
    connect(m_panel, &OnscreenPadPanel::stateChanged, this, [this](const CorvaneState &state) { m_pad.apply(state); });
    m_panel->setPhoneState(pad.lastState());
    connect(&pad, &OnscreenPadView::lastStateChanged, m_panel, &OnscreenPadPanel::setPhoneState);
    m_panel->setRumble(pad.rumble());
    connect(&pad, &OnscreenPadView::rumbleChanged, m_panel, &OnscreenPadPanel::setRumble);
    column->addWidget(new DeskCard(m_panel, metrics::cardInset, this));
    column->addStretch(1);

    connect(&pad, &OnscreenPadView::changed, this, &OnscreenPadPage::_rebuildBanner);
    connect(&setup, &SetupView::changed, this, &OnscreenPadPage::_rebuildBanner);
    _rebuildBanner();
}

QString OnscreenPadPage::bannerText() const { return m_bannerText->text(); }

void OnscreenPadPage::setOutputMode(OutputMode mode)
{
    m_mode = mode;
    m_panel->setOutputMode(mode);
    _rebuildBanner();
}

void OnscreenPadPage::_rebuildBanner()
{
    const bool running = m_setup.running();
    const bool bridge = m_setup.vigemAvailable();
    const SetupAdvice &advice = m_setup.advice();
    m_banner = !running             ? Banner::stopped
               : !bridge            ? Banner::bridgeDown
               : m_pad.available() ? Banner::live
                                    : Banner::noTestPad;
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
        // In Keyboard mode nothing reaches the virtual controller: say what does.
        m_bannerText->setText(m_mode == OutputMode::keyboard
                                  ? QStringLiteral("Keyboard mode: the test controller presses the keys bound on Key "
                                                   "Mapping, as a phone would.")
                              : m_mode == OutputMode::both
                                  ? advice.liveBanner() + QStringLiteral(" The bound keys are pressed too.")
                                  : advice.liveBanner());
        break;
    case Banner::noTestPad:
        color = palette::warning;
        m_bannerIcon->setIcon(Icon::info);
        m_bannerText->setText(QStringLiteral("Phones hold all %1 virtual controllers, so the test controller has none "
                                             "to drive. Disconnect a phone to test here.")
                                  .arg(maxPlayers));
        break;
    case Banner::bridgeDown:
        color = palette::danger;
        m_bannerIcon->setIcon(Icon::error);
        m_bannerText->setText(advice.padsDownBanner());
        break;
    }
    m_bannerIcon->setColor(color);
    m_bannerBox->setTint(color);
    m_joyButton->setVisible(bridge && advice.hasGameControllersPanel());
    m_fixButton->setVisible(m_banner == Banner::bridgeDown && advice.padsDownLeadsToHelp());
}

} // namespace corvane
