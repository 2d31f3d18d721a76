/*
 * Builds the troubleshooting page: cards of bullets, commands to copy, status banners and buttons.
 * HelpPage keeps the facts last given and rebuilds all its cards when they differ; the advice
 * chosen for those facts supplies typed items, which _addItems turns into widgets. Commands are
 * shown with invisible joiners between their characters, so that lines break at spaces, and the
 * joiners are taken out again on copying. The link buttons call the page host, which is held by
 * reference and must outlive the page.
 */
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

#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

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
constexpr qreal codeTextSize = 11.5;
constexpr int buttonGap = 10;
constexpr int codeGap = 10;
constexpr int statusAbove = 4;
constexpr int statusBelow = 10;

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

// The items get a layout of their own below the title, so the add methods can simply append to it.
// The column's stretch of 1 gives it the width that the symbol tile leaves.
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
    // The stretch holds the dot at the top, beside the first line, however far the text wraps.
    // With 8 px above a 5 px dot, its centre lies 10.5 px down.
    auto *dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, bulletDotAbove, 0, 0);
    dotColumn->addWidget(new BulletDot);
    dotColumn->addStretch();
    row->addLayout(dotColumn);
    row->addWidget(new DeskLabel(text, type::TextStyle::body), 1);
    m_items->addWidget(bullet);
}

void HelpCard::addSpacing(int px) { m_items->addSpacing(px); }

// The layout makes the item a child of the widget it belongs to, so the card owns it from here on.
void HelpCard::addItem(QWidget *item) { m_items->addWidget(item); }

namespace {
// Joins the characters of each word so that a line breaks only at a space.
constexpr QChar wordJoiner(0x2060);

// Puts a joiner between two neighbouring characters when neither is a space: "a -b" becomes a,
// space, -, joiner, b. A text of n characters gains at most n - 1 joiners, so twice its size is
// enough room. An empty command stays empty.
QString joinedWords(const QString &command)
{
    QString joined;
    joined.reserve(command.size() * 2);
    for (qsizetype i = 0; i < command.size(); ++i) {
        if (i > 0 && !command[i].isSpace() && !command[i - 1].isSpace())
            joined += wordJoiner;
        joined += command[i];
    }
    return joined;
}
} // namespace

// The document holds the joined form, so its plain text is not the command; command() returns the
// text as given. Scroll bars are off because the widget is meant to grow to the height its wrapped
// text needs.
CommandText::CommandText(const QString &command, QWidget *parent) : QTextEdit(parent), m_command(command)
{
    setObjectName(QStringLiteral("code"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Focus comes by click alone, which keeps the text out of the Tab order.
    setFocusPolicy(Qt::ClickFocus);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setContextMenuPolicy(Qt::NoContextMenu);
    document()->setDocumentMargin(0);
    document()->setDefaultFont(type::mono(codeTextSize));
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    // Before :: only namespaces and types are looked up, so palette::accent names the namespace
    // even though palette() is a method here. The transparent base lets the surrounding box show
    // through.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, palette::accentText);
    pal.setColor(QPalette::Highlight, palette::withAlpha(palette::accent, 0.3));
    pal.setColor(QPalette::HighlightedText, palette::textPrimary);
    setPalette(pal);
    setPlainText(joinedWords(command));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // sizePolicy() returns a copy, so the flag counts only once that copy is set again.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Measures on a clone, because setting the width on the shown document would lay it out anew. A
// negative text width would mean no wrapping at all, hence at least 1. The height is rounded up so
// that a fraction of the last line is not cut off.
int CommandText::heightForWidth(int width) const
{
    const std::unique_ptr<QTextDocument> laidOut(document()->clone());
    laidOut->setTextWidth(std::max(width, 1));
    return static_cast<int>(std::ceil(laidOut->size().height()));
}

QSize CommandText::sizeHint() const
{
    const int width = static_cast<int>(std::ceil(document()->idealWidth()));
    return {width, heightForWidth(width)};
}

// Eight average characters wide, so the box can shrink and the command wrap: at 7 px each that is
// 56 px. The height needed comes from heightForWidth.
QSize CommandText::minimumSizeHint() const { return {QFontMetrics(document()->defaultFont()).averageCharWidth() * 8, 0}; }

// Copying and dragging both take their data from here. Only plain text is offered, without the
// joiners, which would otherwise end up invisibly in a pasted command. The caller takes ownership
// of the result.
QMimeData *CommandText::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(textCursor().selectedText().remove(wordJoiner));
    return data;
}

// A new width can change the number of lines while the height is still the old one; updateGeometry
// then asks the layout for another pass. Once the height fits, nothing is requested, which ends
// the exchange.
void CommandText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    if (height() != heightForWidth(width()))
        updateGeometry();
}

CodeBox::CodeBox(const QString &code, QWidget *parent)
    : RoundedBox(metrics::codeBoxRadius, palette::background, palette::lineStrong, parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 6, 6);
    row->setSpacing(0);
    m_text = new CommandText(code);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    // Gets the code as given, not the text of the view, which contains joiners.
    row->addWidget(new CopyButton(code), 0, Qt::AlignVCenter);
}

HelpPage::HelpPage(PageHost &host, const SetupFacts &facts, QWidget *parent)
    : QWidget(parent), m_host(host), m_facts(facts)
{
    m_cards = new QVBoxLayout(this);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(cardGap);
    _build();
}

// Equal facts leave the cards alone, so text selected in a command is not lost to a rebuild.
void HelpPage::setFacts(const SetupFacts &facts)
{
    if (facts == m_facts)
        return;
    m_facts = facts;
    _build();
}

void HelpPage::_addItems(HelpCard *card, const HelpItems &items)
{
    // Starting as a bullet gives a command at the head of the list its gap above. Commands in a
    // row share one gap: for two of them there are 10 px above, 10 between and 10 below.
    HelpItem::Kind previous = HelpItem::Kind::bullet;
    for (const HelpItem &item : items) {
        switch (item.kind) {
        case HelpItem::Kind::bullet: card->addBullet(item.text); break;
        case HelpItem::Kind::command:
            if (previous != HelpItem::Kind::command)
                card->addSpacing(codeGap);
            card->addItem(new CodeBox(item.text));
            card->addSpacing(codeGap);
            break;
        case HelpItem::Kind::note: card->addItem(new DeskLabel(item.text, type::TextStyle::small)); break;
        case HelpItem::Kind::working:
        // Both states share one banner and differ in icon, colour and object name. The braces are
        // needed: without them the later case label would jump past initialised variables, which
        // does not compile.
        case HelpItem::Kind::problem: {
            const bool working = item.kind == HelpItem::Kind::working;
            auto *status = new RoundedBox(metrics::bannerRadius, {}, {});
            status->setObjectName(working ? QStringLiteral("working") : QStringLiteral("problem"));
            status->setTint(working ? palette::success : palette::warning);
            auto *row = new QHBoxLayout(status);
            row->setContentsMargins(metrics::bannerPadLeft, metrics::bannerPad, metrics::bannerPad, metrics::bannerPad);
            row->setSpacing(metrics::bannerGap);
            row->addWidget(new IconView(working ? Icon::checkCircle : Icon::warning, metrics::bannerIconSize,
                                        working ? palette::success : palette::warning),
                           0, Qt::AlignTop);
            auto *text = new DeskLabel(item.text, type::TextStyle::small);
            text->setColor(palette::textPrimary);
            row->addWidget(text, 1);
            card->addSpacing(statusAbove);
            card->addItem(status);
            card->addSpacing(statusBelow);
            break;
        }
        case HelpItem::Kind::panelButtons: {
            card->addSpacing(12);
            auto *buttons = new QWidget;
            auto *flow = new FlowLayout(buttonGap, buttonGap, buttons);
            auto *panel = new DeskButton(QStringLiteral("Open Game Controllers"), Icon::openInNew,
                                         DeskButtonKind::secondary, true);
            connect(panel, &QAbstractButton::clicked, this, [this] { m_host.openGameControllers(); });
            flow->addWidget(panel);
            auto *download = new DeskButton(QStringLiteral("ViGEmBus download page"), Icon::openInNew,
                                            DeskButtonKind::quiet, true);
            connect(download, &QAbstractButton::clicked, this, [this] { m_host.openDriverPage(); });
            flow->addWidget(download);
            card->addItem(buttons);
            break;
        }
        }
        // Reached for each item because the cases end in break; a continue in one of them would
        // leave the previous kind out of date.
        previous = item.kind;
    }
}

void HelpPage::_build()
{
    // takeAt hands over the layout item but not its widget, so each is deleted separately; the
    // closing stretch has no widget. The old cards are hidden at once because deleteLater leaves
    // them in place until the event loop runs, and they would show among the new ones.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const SetupAdvice &advice = setupAdvice(m_facts);

    auto *connectCard = new HelpCard(Icon::wifiOff, QStringLiteral("My phone can’t connect"), this);
    connectCard->addBullet(QStringLiteral("Make sure the phone and PC are on the same Wi-Fi network — "
                                          "not a guest network — and turn off any VPN."));
    connectCard->addBullet(QStringLiteral("If the PC has several network adapters, try the other "
                                          "addresses listed on the Connect page."));
    _addItems(connectCard, advice.firewallHelp(m_facts));
    m_cards->addWidget(connectCard);

    auto *gameCard = new HelpCard(Icon::gamepad, QStringLiteral("Games don’t detect the controller"), this);
    _addItems(gameCard, advice.padsHelp(m_facts));
    m_cards->addWidget(gameCard);

    auto *keysCard = new HelpCard(Icon::keyboard, QStringLiteral("Keyboard keys don’t work in a game"), this);
    keysCard->addBullet(QStringLiteral("Set Output to Keyboard or Both on the Key Mapping page."));
    keysCard->addBullet(QStringLiteral("Keys go to the window in focus — click into the game first."));
    // Items that depend on the facts stand between the fixed bullets, so the order of these calls
    // is the order on the card.
    _addItems(keysCard, advice.keysHelp(m_facts));
    keysCard->addBullet(QStringLiteral("Some anti-cheat systems ignore simulated keyboard input."));
    m_cards->addWidget(keysCard);
    // Takes up the spare height, so the cards stay together at the top. The loop above removes it
    // too, so each build adds it again.
    m_cards->addStretch();
}

} // namespace corvane
