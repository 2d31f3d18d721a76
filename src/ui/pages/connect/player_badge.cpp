/*
 * Paints a fixed 38 pixel square with a player's number on a tinted, rounded tile. The number is
 * set once, on construction, and both colour and text are derived from it whenever they are
 * needed.
 */
#include "player_badge.h"

#include "metrics.h"
#include "palette.h"
#include "type_scale.h"

#include <QPainter>

namespace corvane {

namespace {
constexpr int playerBadgeSize = 38;
constexpr qreal playerBadgeOpacity = 0.14;
} // namespace

PlayerBadge::PlayerBadge(int number, QWidget *parent)
    : QWidget(parent), m_number(number)
{
    setFixedSize(playerBadgeSize, playerBadgeSize);
    setFont(type::font(type::TextStyle::strong));
}

QColor PlayerBadge::color() const { return palette::playerColor(m_number); }

// Number 2 gives "P2".
QString PlayerBadge::text() const { return QStringLiteral("P") + QString::number(m_number); }

void PlayerBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::withAlpha(color(), playerBadgeOpacity));
    p.drawRoundedRect(QRectF(rect()), metrics::tileRadius, metrics::tileRadius);
    // The pen was off so that the tile has no outline; text needs it back.
    p.setPen(color());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace corvane
