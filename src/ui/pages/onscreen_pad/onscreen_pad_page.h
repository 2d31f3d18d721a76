#pragma once

#include "pad_input.h"

#include <QWidget>

namespace corvane {

class DeskButton;
class DeskLabel;
class IconView;
class PageHost;
class RoundedBox;
class OnscreenPadPanel;
class OnscreenPadView;
class SetupView;

// The Test Controller page body: a banner about the test controller's readiness (with
// "Open joy.cpl" while the bridge works on Windows, "How to fix" where the fix is on the
// Help page) over a card holding the OnscreenPadPanel,
// whose states go to the server's on-screen pad and which shows the phones' input.
// The banner follows the set-up (running, bridge) and the on-screen pad's availability.
class OnscreenPadPage : public QWidget {
    Q_OBJECT
public:
    // noTestPad: running, but the phones hold every virtual controller there is.
    enum class Banner { stopped, live, noTestPad, bridgeDown };

    OnscreenPadPage(OnscreenPadView &pad, const SetupView &setup, PageHost &host, QWidget *parent = nullptr);

    Banner banner() const { return m_banner; }
    QString bannerText() const;
    DeskButton *joyButton() const { return m_joyButton; }
    // "How to fix", where the fix for a controller that cannot be made is on Help.
    DeskButton *fixButton() const { return m_fixButton; }
    OnscreenPadPanel *panel() const { return m_panel; }
    // The output mode decides what the banner and the live bar say goes out.
    void setOutputMode(OutputMode mode);

private:
    void _rebuildBanner();

    OnscreenPadView &m_pad;
    const SetupView &m_setup;
    Banner m_banner = Banner::stopped;
    OutputMode m_mode = OutputMode::controller;
    RoundedBox *m_bannerBox = nullptr;
    IconView *m_bannerIcon = nullptr;
    DeskLabel *m_bannerText = nullptr;
    DeskButton *m_joyButton = nullptr;
    DeskButton *m_fixButton = nullptr;
    OnscreenPadPanel *m_panel = nullptr;
};

} // namespace corvane
