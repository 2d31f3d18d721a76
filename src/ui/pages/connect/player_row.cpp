/*
 * Builds one player's row from left to right: badge, name and detail, link, buzz and disconnect.
 * Number, address and pad state are written into the labels once, so a change in them needs a new
 * row; the link alone can change later, through setLink(). The row decides nothing about clicks
 * and passes them to the two callbacks it was given.
 */
#include "player_row.h"

#include "connect_model.h"
#include "desk_button.h"
#include "desk_label.h"
#include "icon_widgets.h"
#include "link_badge.h"
#include "palette.h"
#include "player_badge.h"
#include "type_scale.h"

#include <QBoxLayout>

namespace corvane {

namespace {
constexpr int padH = 20;
constexpr int padV = 12;
constexpr int badgeGap = 14;
constexpr int linesGap = 2;
constexpr int disconnectIcon = 18;
constexpr int linkGap = 12;
constexpr int buzzGap = 8;
} // namespace

// Both callbacks are moved into their buttons, so whatever they capture has to stay valid as long
// as the row can be clicked.
PlayerRow::PlayerRow(int number, const QString &address, bool hasPad, OutputSystem system, std::function<void()> onDisconnect,
                     std::function<void()> onBuzz, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("playerRow"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(padH, padV, padH, padV);
    layout->setSpacing(0);
    layout->addWidget(new PlayerBadge(number), 0, Qt::AlignVCenter);
    layout->addSpacing(badgeGap);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(new DeskLabel(QStringLiteral("Player ") + QString::number(number), type::TextStyle::strong,
                                   DeskLabel::Mode::elided));
    lines->addSpacing(linesGap);
    auto *detail = new DeskLabel(playerDetail(address, number, hasPad, system), type::TextStyle::small);
    detail->setObjectName(QStringLiteral("playerDetail"));
    lines->addWidget(detail);
    // The stretch goes to the text, which keeps the link and the buttons at the right edge.
    layout->addLayout(lines, 1);
    // Hidden until it has a link text to show, and takes no width in the row until then.
    m_link = new LinkBadge;
    layout->addWidget(m_link, 0, Qt::AlignVCenter);
    layout->addSpacing(linkGap);
    m_buzz = new DeskButton(QStringLiteral("Buzz"), std::nullopt, std::move(onBuzz), DeskButtonKind::secondary, true);
    m_buzz->setObjectName(QStringLiteral("buzz"));
    m_buzz->setToolTip(QStringLiteral("Vibrate this phone for a moment, to see which one it is"));
    layout->addWidget(m_buzz, 0, Qt::AlignVCenter);
    layout->addSpacing(buzzGap);
    m_disconnect = new IconButton(Icon::linkOff, disconnectIcon, palette::textMuted,
                                  QStringLiteral("Disconnect this phone"), std::move(onDisconnect));
    m_disconnect->setObjectName(QStringLiteral("disconnect"));
    layout->addWidget(m_disconnect, 0, Qt::AlignVCenter);
}

// Cheap to call on each ping, as the badge ignores a link equal to the one it shows.
void PlayerRow::setLink(const PlayerLink &link) { m_link->setLink(link); }

} // namespace corvane
