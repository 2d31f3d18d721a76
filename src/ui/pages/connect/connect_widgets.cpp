/*
 * Builds the visible pieces of the Connect page: the spinner, the check rows, the address box, the
 * other addresses, the player badge and the divider. Widgets that build children from changing
 * data remember what they show, compare each new value with it and replace children only on a
 * difference. Replaced children go through retireWidget(), so a control can be swapped from inside
 * its own click. The painted widgets keep only a colour, an angle or a number and work out the
 * rest in paintEvent().
 */
#include "connect_widgets.h"

#include "copy_button.h"
#include "desk_label.h"
#include "flow_layout.h"
#include "icon_widgets.h"
#include "metrics.h"
#include "palette.h"
#include "pill.h"
#include "type_scale.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

namespace {
constexpr int spinnerSize = 18;
constexpr qreal spinnerStroke = 2.0;
constexpr int spinnerTurnMs = 1000;

constexpr int badgePadH = 10;
constexpr int badgePadV = 5;
constexpr int badgeIcon = 13;
constexpr int badgeGap = 5;

constexpr int rowPadH = 20;
constexpr int rowPadV = 16;
constexpr int tileGap = 14;
constexpr int linesGap = 2;
constexpr int endGap = 12;

constexpr qreal addressTextSize = 20.0;
constexpr qreal addressLetterSpacing = 0.3;

constexpr int otherGap = 10;
constexpr int otherItemGap = 6;

constexpr int playerBadgeSize = 38;
constexpr qreal playerBadgeOpacity = 0.14;

// There is no default case, so a compiler can warn when a new Check value has no symbol; the
// return after the switch covers a value outside the enumerators.
Icon badgeSymbol(Check state)
{
    switch (state) {
    case Check::ok: return Icon::check;
    case Check::warn: return Icon::exclamation;
    case Check::error: return Icon::close;
    case Check::off: return Icon::dash;
    case Check::info: return Icon::info;
    }
    return Icon::info;
}
} // namespace

// Null is accepted because callers pass whatever they hold: a check row has no end control before
// its first state, and a layout item need not have a widget.
void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
    // Deletion waits for the event loop, so the widget is hidden now to keep it from showing
    // beside its replacement.
    widget->hide();
    // This has to come before the parent is cleared, since the layout is reached through the
    // parent. If the caller has already taken the item out, nothing is found and nothing changes.
    if (QWidget *parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    // Without a parent the widget is no longer found among the parent's children or deleted with
    // them; deleteLater() alone ends its life.
    widget->setParent(nullptr);
    widget->deleteLater();
}

Spinner::Spinner(const QColor &color, QWidget *parent)
    : QWidget(parent), m_color(color)
{
    setFixedSize(spinnerSize, spinnerSize);
    m_turn.setStartValue(0.0);
    // 0 and 360 degrees are the same position, so the endless loop (count -1) restarts without a
    // jump.
    m_turn.setEndValue(360.0);
    m_turn.setDuration(spinnerTurnMs);
    m_turn.setLoopCount(-1);
    // The handler only stores the angle and asks for a repaint; the drawing itself happens in
    // paintEvent().
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        update();
    });
    // It only exists while something runs, so it turns from the start.
    m_turn.start();
}

// Draws three quarters of a circle from the current angle. The angle is negated so that it turns
// clockwise as it grows: at 90 degrees the arc starts at -1440 sixteenths, the six o'clock
// position.
void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, spinnerStroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // A pen is centred on its path, so half the stroke is kept free on each side: 1 pixel here,
    // which leaves a 16 × 16 box and keeps the outer edge within the 18 pixels.
    const qreal inset = spinnerStroke / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts angles anticlockwise in 1/16 degree.
    p.drawArc(r, int(-m_angle * 16), 270 * 16);
}

// One colour from checkBadge() serves the text, the icon and, faded, the fill. The pill has no
// parent yet; the layout it is added to gives it one.
Pill *makeCheckBadge(Check state)
{
    const CheckBadge badge = checkBadge(state);
    Pill::Look look;
    look.font = type::withWeight(type::font(type::TextStyle::small), 700);
    look.textColor = badge.color;
    look.fill = palette::withAlpha(badge.color, metrics::tileFillOpacity);
    look.padH = badgePadH;
    look.padV = badgePadV;
    look.lineHeight = type::lineHeightPx(type::TextStyle::small);
    look.icon = badgeSymbol(state);
    look.iconFirst = true;
    look.iconColor = badge.color;
    look.iconSize = badgeIcon;
    look.iconGap = badgeGap;
    return new Pill(badge.label, look);
}

// Builds everything but the end control, which stays null until the first set(). The end gap is
// the last item here, so a control appended later lands to its right.
CheckRowWidget::CheckRowWidget(Icon symbol, ActionFactory makeAction, QWidget *parent)
    : QWidget(parent), m_makeAction(std::move(makeAction))
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(rowPadH, rowPadV, rowPadH, rowPadV);
    m_row->setSpacing(0);
    m_tile = new SymbolTile(symbol, palette::textFaint);
    m_row->addWidget(m_tile, 0, Qt::AlignVCenter);
    m_row->addSpacing(tileGap);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    m_title = new DeskLabel(QString(), type::TextStyle::strong, DeskLabel::Mode::elided);
    m_detail = new DeskLabel(QString(), type::TextStyle::small);
    lines->addWidget(m_title);
    lines->addSpacing(linesGap);
    lines->addWidget(m_detail);
    // The text column alone stretches, which pushes the end control to the right edge.
    m_row->addLayout(lines, 1);
    m_row->addSpacing(endGap);
}

void CheckRowWidget::set(const CheckRowState &state)
{
    // Must be worked out before m_state is overwritten below. With no action, going from ok to
    // warn needs a new badge; with the same action in both states, that step keeps the button and
    // only recolours the tile.
    const bool endChanged =
        !m_hasState || state.action != m_state.action ||
        (state.action == CheckAction::none && state.state != m_state.state);
    m_state = state;
    m_hasState = true;
    m_tile->setColor(checkBadge(state.state).color);
    m_title->setText(state.title);
    m_detail->setText(state.detail);
    if (!endChanged)
        return;
    // Only a change of action (or of the badge) replaces the end control, so a button
    // under the pointer is not rebuilt on every notification.
    retireWidget(m_end);
    // The factory is asked only for real actions, as CheckAction::none gets the badge.
    m_end = state.action == CheckAction::none ? makeCheckBadge(state.state)
                                              : m_makeAction(state.action);
    m_row->addWidget(m_end, 0, Qt::AlignVCenter);
    if (isVisible())
        m_end->show(); // at once, not after the next turn of the event loop
}

AddressBox::AddressBox(QWidget *parent)
    : RoundedBox(metrics::addressBoxRadius, palette::background, palette::lineStrong, parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(0);
    m_text = new DeskLabel(QString(), type::TextStyle::mono, DeskLabel::Mode::elided);
    QFont f = type::mono(addressTextSize);
    f.setLetterSpacing(QFont::AbsoluteSpacing, addressLetterSpacing);
    m_text->setFont(f);
    // The label's own width hint is ignored, so a long address is cut short instead of widening
    // the box and the page around it.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    m_copy = new CopyButton(QString());
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
}

// The button gets the full string, so copying does not depend on how much of it the label has room
// to show.
void AddressBox::setText(const QString &text)
{
    m_text->setText(text);
    m_copy->setCopyText(text);
}

QString AddressBox::text() const { return m_text->text(); }

OtherAddresses::OtherAddresses(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, otherGap, 0, 0);
    column->setSpacing(0);
    auto *holder = new QWidget;
    m_flow = new FlowLayout(otherItemGap, otherItemGap, holder);
    column->addWidget(holder);
    // Matches the empty m_shown: until an address list with a second entry arrives there is
    // nothing to offer.
    setVisible(false);
}

void OtherAddresses::setAddresses(const QStringList &allIps, quint16 port)
{
    QStringList others;
    // Starts at 1 to leave out the first address: three addresses give two chips, while one or
    // none gives an empty list.
    for (qsizetype i = 1; i < allIps.size(); ++i)
        others << pairingText(allIps[i], port);
    // Set before the early return, so visibility follows the list even when the chips stay as they
    // are.
    setVisible(!others.isEmpty());
    if (others == m_shown)
        return;
    m_shown = others;
    // takeAt() hands the item over to the caller, so it is deleted here. Its widget is separate
    // and is retired, because it may be the chip being clicked.
    while (QLayoutItem *item = m_flow->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    if (others.isEmpty())
        return;
    auto *label = new DeskLabel(QStringLiteral("Not working? Try"), type::TextStyle::small,
                                DeskLabel::Mode::elided);
    label->setColor(palette::textFaint);
    m_flow->addWidget(label);
    for (const QString &text : others)
        m_flow->addWidget(Pill::copyChip(text));
}

// The cast skips the leading label, which sits in the same flow but is not a Pill.
QStringList OtherAddresses::chipTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_flow->count(); ++i)
        if (auto *chip = qobject_cast<Pill *>(m_flow->itemAt(i)->widget()))
            texts << chip->text();
    return texts;
}

PlayerBadge::PlayerBadge(int number, QWidget *parent)
    : QWidget(parent), m_number(number)
{
    setFixedSize(playerBadgeSize, playerBadgeSize);
    setFont(type::font(type::TextStyle::strong));
}

QColor PlayerBadge::color() const { return palette::playerColor(m_number); }

QString PlayerBadge::text() const { return QStringLiteral("P") + QString::number(m_number); }

void PlayerBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The fill is the player's own colour at 14% opacity, so the text drawn over it in the full
    // colour stands out.
    p.setBrush(palette::withAlpha(color(), playerBadgeOpacity));
    p.drawRoundedRect(QRectF(rect()), metrics::tileRadius, metrics::tileRadius);
    p.setPen(color());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

Divider::Divider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    // Takes whatever width the layout offers, while the height stays at one pixel.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette::line);
}

} // namespace corvane
