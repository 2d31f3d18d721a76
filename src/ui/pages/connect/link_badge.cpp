/*
 * Shows a player's link as a dot and a text in one colour chosen by the link's band. setLink()
 * stores the link and brings tooltip, visibility and size up to date; sizeHint() and paintEvent()
 * then read that stored link. Both have to use the same font, dot size and gap, or the text would
 * not fit the space reserved for it.
 */
#include "link_badge.h"

#include "palette.h"
#include "type_scale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace corvane {

namespace {
constexpr qreal dotSize = 7.0;
constexpr qreal dotGap = 6.0;
constexpr int weight = 600;

QFont badgeFont() { return type::withWeight(type::font(type::TextStyle::small), weight); }
} // namespace

// Poor and no answer share a colour, so only the text tells them apart. Unknown leaves the switch
// and gets the faint colour.
QColor linkColor(LinkBand band)
{
    switch (band) {
    case LinkBand::good: return palette::success;
    case LinkBand::fair: return palette::warning;
    case LinkBand::poor:
    case LinkBand::noAnswer: return palette::danger;
    case LinkBand::unknown: break;
    }
    return palette::textFaint;
}

LinkBadge::LinkBadge(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("link"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Stays hidden until a link with a text arrives; setting a link equal to the default one
    // returns early and leaves it so.
    hide();
}

QColor LinkBadge::color() const { return linkColor(m_link.band); }

void LinkBadge::setLink(const PlayerLink &link)
{
    if (link == m_link)
        return;
    m_link = link;
    const QString name = linkBandName(link.band);
    setToolTip(name.isEmpty() ? QString() : QStringLiteral("Connection: %1 — the round trip of a ping to the phone")
                                                 .arg(name));
    setVisible(!text().isEmpty());
    // The text may now be wider or narrower than before, so the layout has to ask for the size
    // hint again.
    updateGeometry();
    update();
}

QSize LinkBadge::sizeHint() const
{
    const QFontMetricsF fm(badgeFont());
    // As wide as the widest text it usually shows, so the row does not shift at each ping.
    const qreal textWidth = std::max(fm.horizontalAdvance(text()), fm.horizontalAdvance(QStringLiteral("000 ms")));
    // Rounded up so that no fraction of a pixel is cut off: 7 + 6 + 40.2 gives 54.
    return {int(std::ceil(dotSize + dotGap + textWidth)), int(std::ceil(fm.height()))};
}

void LinkBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(0, (height() - dotSize) / 2, dotSize, dotSize));
    p.setFont(badgeFont());
    p.setPen(c);
    p.drawText(QRectF(dotSize + dotGap, 0, width() - dotSize - dotGap, height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
}

} // namespace corvane
