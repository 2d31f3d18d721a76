#include "help_page.h"

#include "copy_button.h"
#include "desk_button.h"
#include "desk_card.h"
#include "desk_label.h"
#include "flow_layout.h"
#include "icon_widgets.h"
#include "metrics.h"
#include "palette.h"
#include "page_host.h"
#include "type_scale.h"
#include "uinput_texts.h"
#include "ws_server.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int cardGap = 16;
constexpr int tileGap = 16;
constexpr int titleAbove = 8;
constexpr int titleBelow = 10;
constexpr int bulletDot = 5;
constexpr int bulletDotAbove = 8;
constexpr int bulletDotGap = 10;
constexpr int bulletBelow = 6;
constexpr int codeRadius = 8;
constexpr qreal codeTextSize = 11.5;
constexpr int buttonGap = 10;

// The 5 px dot in front of a bullet.
class BulletDot : public QWidget {
public:
    explicit BulletDot(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(bulletDot, bulletDot);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::textFaint);
        p.drawEllipse(QRectF(rect()));
    }
};

} // namespace

QString firewallCommand()
{
    return QStringLiteral("netsh advfirewall firewall add rule name=\"Corvane Server\" "
                          "dir=in action=allow protocol=TCP localport=7777");
}

HelpCard::HelpCard(Icon icon, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(tileGap);
    row->addWidget(new SymbolTile(icon, palette::accent), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, titleAbove, 0, 0);
    column->setSpacing(0);
    column->addWidget(new DeskLabel(title, type::TextStyle::cardTitle));
    column->addSpacing(titleBelow);
    m_items = new QVBoxLayout;
    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(0);
    column->addLayout(m_items);
    row->addLayout(column, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new DeskCard(body, metrics::cardInset));
}

void HelpCard::addBullet(const QString &text)
{
    auto *bullet = new QWidget;
    auto *row = new QHBoxLayout(bullet);
    row->setContentsMargins(0, 0, 0, bulletBelow);
    row->setSpacing(bulletDotGap);
    auto *dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, bulletDotAbove, 0, 0);
    dotColumn->addWidget(new BulletDot);
    dotColumn->addStretch();
    row->addLayout(dotColumn);
    row->addWidget(new DeskLabel(text, type::TextStyle::body), 1);
    m_items->addWidget(bullet);
}

void HelpCard::addSpacing(int px) { m_items->addSpacing(px); }

void HelpCard::addItem(QWidget *item) { m_items->addWidget(item); }

CodeBox::CodeBox(const QString &code, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 6, 6);
    row->setSpacing(0);

    auto *text = new QLabel(code);
    text->setObjectName(QStringLiteral("code"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFocusPolicy(Qt::ClickFocus);
    text->setFont(type::mono(codeTextSize));
    text->setCursor(Qt::IBeamCursor);
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, palette::accent);
    pal.setColor(QPalette::Text, palette::accent);
    pal.setColor(QPalette::Highlight, palette::withAlpha(palette::accent, 0.3));
    pal.setColor(QPalette::HighlightedText, palette::textPrimary);
    text->setPalette(pal);
    row->addWidget(text, 1);
    row->addWidget(new CopyButton(code), 0, Qt::AlignVCenter);
}

void CodeBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette::lineStrong, 1));
    p.setBrush(palette::background);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), codeRadius, codeRadius);
}

HelpPage::HelpPage(PageHost &host, OutputSystem system, QWidget *parent)
    : QWidget(parent)
{
    const bool onUinput = system == OutputSystem::uinput;
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(cardGap);

    auto *connectCard = new HelpCard(Icon::wifiOff, QStringLiteral("My phone can’t connect"));
    connectCard->addBullet(QStringLiteral("Make sure the phone and PC are on the same Wi-Fi network — "
                                          "not a guest network — and turn off any VPN."));
    connectCard->addBullet(QStringLiteral("If the PC has several network adapters, try the other "
                                          "addresses listed on the Connect page."));
    if (onUinput) {
        connectCard->addBullet(uinput_texts::firewallBullet());
    } else {
        connectCard->addBullet(QStringLiteral("Windows Firewall may be blocking port 7777. Open "
                                              "PowerShell as Administrator and run:"));
    }
    connectCard->addSpacing(10);
    connectCard->addItem(new CodeBox(onUinput ? uinput_texts::firewallCommand() : firewallCommand()));
    connectCard->addSpacing(10);
    connectCard->addItem(
        new DeskLabel(QStringLiteral("Then restart Corvane and try again."), type::TextStyle::small));
    page->addWidget(connectCard);

    auto *gameCard = new HelpCard(Icon::gamepad, QStringLiteral("Games don’t detect the controller"));
    if (onUinput) {
        // No driver to install and no Game Controllers panel: the access step instead.
        gameCard->addBullet(uinput_texts::controllerBullet());
        gameCard->addBullet(uinput_texts::accessBullet());
        gameCard->addItem(new CodeBox(uinput_texts::ruleCommand()));
        gameCard->addSpacing(10);
        gameCard->addBullet(uinput_texts::reloadBullet());
        gameCard->addItem(new CodeBox(uinput_texts::reloadCommand()));
        gameCard->addSpacing(10);
        gameCard->addBullet(uinput_texts::packageBullet());
        gameCard->addBullet(uinput_texts::testersBullet());
    } else {
        gameCard->addBullet(QStringLiteral("Corvane uses the free ViGEmBus driver to create a virtual Xbox "
                                           "360 controller. Check its status on the Connect page."));
        gameCard->addBullet(QStringLiteral("Open Windows Game Controllers to confirm the controller "
                                           "appears and responds."));
        gameCard->addSpacing(12);
        auto *buttons = new QWidget;
        auto *flow = new FlowLayout(buttonGap, buttonGap, buttons);
        flow->addWidget(new DeskButton(QStringLiteral("Open Game Controllers"), Icon::openInNew,
                                       [&host] { host.openGameControllers(); }, DeskButtonKind::secondary, true));
        flow->addWidget(new DeskButton(QStringLiteral("ViGEmBus download page"), Icon::openInNew,
                                       [&host] { host.openDriverPage(); }, DeskButtonKind::quiet, true));
        gameCard->addItem(buttons);
    }
    page->addWidget(gameCard);

    auto *keysCard = new HelpCard(Icon::keyboard, QStringLiteral("Keyboard keys don’t work in a game"));
    keysCard->addBullet(QStringLiteral("Set Output to Keyboard or Both on the Key Mapping page."));
    keysCard->addBullet(QStringLiteral("Keys go to the window in focus — click into the game first."));
    if (onUinput)
        keysCard->addBullet(uinput_texts::keysBullet());
    else
        keysCard->addBullet(QStringLiteral("If the game runs as administrator, run Corvane as "
                                           "administrator too, otherwise Windows blocks the keys."));
    keysCard->addBullet(QStringLiteral("Some anti-cheat systems ignore simulated keyboard input."));
    page->addWidget(keysCard);
    page->addStretch();
}

} // namespace corvane
