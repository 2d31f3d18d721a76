/*
 * Draws the output-mode tiles and arranges three of them in a row or a stack. A tile's height
 * depends on its width, because the description wraps: heightForWidth measures it with
 * wrappedHeight, and paintEvent repeats the measurement before drawing with paintWrapped. Both
 * take their text width from _textRect, and the two helpers must break lines alike, or the text
 * would not fit the height reserved. ModeTileRow asks the tiles for these heights and sets their
 * geometry itself, without a layout.
 */
#include "mode_tile.h"

#include "metrics.h"
#include "palette.h"
#include "type_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Height of text wrapped to width with the style's line height.
qreal wrappedHeight(const QString &text, const QFont &font, qreal lineHeight, qreal width)
{
    // Runs a full line-breaking pass just to count lines, then multiplies by the style's line
    // height. The heights of the laid-out lines are not used: three lines at a line height of 16
    // give 48.
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(opt);
    layout.beginLayout();
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Keeps the width positive for a caller that has no room to offer.
        line.setLineWidth(std::max<qreal>(width, 1.0));
        ++lines;
    }
    layout.endLayout();
    // Reserves at least one line, whatever the text.
    return std::max(lines, 1) * lineHeight;
}

void paintWrapped(QPainter &p, const QString &text, const QFont &font, qreal lineHeight, const QRectF &rect)
{
    // Font, wrap mode and width must match those given to wrappedHeight, or the lines drawn differ
    // from the lines counted.
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(opt);
    layout.beginLayout();
    qreal y = 0;
    // Centres the font's own height in the line height. With a line height of 20 and a font height
    // of 16 the pad is 2, so lines start at 2, 22, 42. It turns negative for a font taller than
    // the line.
    const qreal ascentPad = (lineHeight - QFontMetricsF(font).height()) / 2.0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, y + ascentPad));
        y += lineHeight;
    }
    layout.endLayout();
    // Only the rectangle's corner and width are used; its height does not clip the text.
    layout.draw(&p, rect.topLeft());
}

} // namespace

// ---------------------------------------------------------------------------------------
ModeTile::ModeTile(Icon symbol, const QString &title, const QString &description, QWidget *parent)
    : FocusButton(parent), m_symbol(symbol), m_title(title), m_description(description)
{
    setObjectName(title);
    // paintEvent draws m_title, so this sets the button's text property without affecting what is
    // painted.
    setText(title);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void ModeTile::setMarked(bool marked)
{
    // The panel sets all three tiles on every refresh, so an unchanged one skips the repaint. The
    // mark does not enter heightForWidth, so no new geometry is needed.
    if (marked == m_marked)
        return;
    m_marked = marked;
    update();
}

QRectF ModeTile::_textRect(qreal width) const
{
    // What remains between symbol and radio mark, each with its gap and the outer padding. The
    // height is left at 0, as callers use only the left edge and the width. The width never falls
    // below modeTileMinTextWidth, even in a very narrow tile.
    const qreal left = metrics::modeTilePad + metrics::modeTileSymbol + metrics::modeTileSymbolGap;
    const qreal right = width - metrics::modeTilePad - metrics::modeTileRadio - metrics::modeTileRadioGap;
    return QRectF(left, metrics::modeTilePad, std::max<qreal>(right - left, metrics::modeTileMinTextWidth), 0);
}

int ModeTile::heightForWidth(int width) const
{
    const QRectF t = _textRect(width);
    // The title counts as one line because painting elides it; only the description can grow.
    const qreal titleH = type::lineHeightPx(type::TextStyle::strong);
    const qreal descH = wrappedHeight(m_description, type::font(type::TextStyle::small),
                                      type::lineHeightPx(type::TextStyle::small), t.width());
    const qreal content = std::max<qreal>(metrics::modeTileSymbol, titleH + metrics::modeTileTitleGap + descH);
    // Rounds up so that a fraction of a pixel is not cut off: 57.2 becomes 58.
    return static_cast<int>(std::ceil(content + 2 * metrics::modeTilePad));
}

QSize ModeTile::sizeHint() const { return {metrics::modeTileHintWidth, heightForWidth(metrics::modeTileHintWidth)}; }

void ModeTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette::accent;
    const qreal bw = m_marked ? metrics::modeTileMarkedBorder : metrics::modeTileBorder;
    // A pen is centred on its path, so the box is inset by half the border. With a border of 2 it
    // moves in by 1 and the stroke stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    p.setPen(QPen(m_marked ? accent : palette::line, bw));
    p.setBrush(m_marked ? palette::withAlpha(accent, metrics::modeTileMarkedFillOpacity) : palette::surface);
    p.drawRoundedRect(box, metrics::modeTileRadius, metrics::modeTileRadius);
    // Hovering lays a second shape over fill and border, so it works the same on marked and
    // unmarked tiles.
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(metrics::hoverHighlight);
        p.drawRoundedRect(box, metrics::modeTileRadius, metrics::modeTileRadius);
    }

    const QRectF t = _textRect(width());
    const qreal titleH = type::lineHeightPx(type::TextStyle::strong);
    const qreal smallLH = type::lineHeightPx(type::TextStyle::small);
    const qreal descH = wrappedHeight(m_description, type::font(type::TextStyle::small), smallLH, t.width());
    const qreal contentH = titleH + metrics::modeTileTitleGap + descH;
    // In a row each tile gets the height of the tallest, so a tile with less text centres its
    // block: 50 of content in a height of 80 starts at 15.
    const qreal top = (height() - contentH) / 2.0;

    const QRectF symbol(metrics::modeTilePad, (height() - metrics::modeTileSymbol) / 2.0, metrics::modeTileSymbol,
                        metrics::modeTileSymbol);
    icons::paint(p, m_symbol, symbol, m_marked ? accent : palette::textMuted);

    p.setFont(type::font(type::TextStyle::strong));
    p.setPen(type::color(type::TextStyle::strong));
    // Shortened to the text width, which keeps the title on the single line that heightForWidth
    // allowed for.
    const QString title = QFontMetricsF(p.font()).elidedText(m_title, Qt::ElideRight, t.width());
    p.drawText(QRectF(t.left(), top, t.width(), titleH), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setPen(type::color(type::TextStyle::small));
    paintWrapped(p, m_description, type::font(type::TextStyle::small), smallLH,
                 QRectF(t.left(), top + titleH + metrics::modeTileTitleGap, t.width(), descH));

    const QRectF radio(width() - metrics::modeTilePad - metrics::modeTileRadio, (height() - metrics::modeTileRadio) / 2.0,
                       metrics::modeTileRadio, metrics::modeTileRadio);
    icons::paint(p, m_marked ? Icon::radioChecked : Icon::radioUnchecked, radio,
                 m_marked ? accent : palette::textFaint);
    // The marked tile's border is the accent already: its focus ring is light, to tell them apart.
    paintFocusRing(p, QRectF(rect()), metrics::modeTileRadius, m_marked ? palette::textPrimary : palette::accent);
}

// ---------------------------------------------------------------------------------------
ModeTileRow::ModeTileRow(std::array<ModeTile *, 3> tiles, QWidget *parent) : QWidget(parent), m_tiles(tiles)
{
    // The row becomes the owner of the tiles, which may arrive without a parent. All three
    // pointers must be set.
    for (auto *t : m_tiles)
        t->setParent(this);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

bool ModeTileRow::inRow() const { return width() >= metrics::modeTilesInRowFrom; }

int ModeTileRow::heightForWidth(int width) const
{
    // The same threshold decides in inRow and resizeEvent; all three must agree, or the height
    // reported belongs to the other arrangement.
    if (width >= metrics::modeTilesInRowFrom) {
        // Measures at the rounded-down width. The last tile may end up slightly wider, which
        // cannot make its text need more lines.
        const int tileW = (width - 2 * metrics::modeTileRowGap) / 3;
        int h = 0;
        for (auto *t : m_tiles)
            h = std::max(h, t->heightForWidth(tileW));
        return h;
    }
    int h = 0;
    // The gap is added after the last tile too: three tiles of 60 with a gap of 8 come to 204.
    for (auto *t : m_tiles)
        h += t->heightForWidth(width) + metrics::modeTileStackGap;
    return h;
}

QSize ModeTileRow::sizeHint() const
{
    return {metrics::modeTileRowHintWidth, heightForWidth(metrics::modeTileRowHintWidth)};
}

QSize ModeTileRow::minimumSizeHint() const
{
    return {metrics::modeTileRowMinWidth, heightForWidth(metrics::modeTileRowMinWidth)};
}

void ModeTileRow::resizeEvent(QResizeEvent *event)
{
    const int w = event->size().width();
    if (w >= metrics::modeTilesInRowFrom) {
        // Uses the height the tiles need at this width, not the height the row was given, so all
        // three are equally tall.
        const int h = heightForWidth(w);
        const int tileW = (w - 2 * metrics::modeTileRowGap) / 3;
        int x = 0;
        for (int i = 0; i < 3; ++i) {
            // The last tile takes the pixels left by rounding.
            const int tw = i == 2 ? w - x : tileW;
            // With a width of 622 and a gap of 10, tileW is 200 and the tiles start at 0, 210 and
            // 420; the last gets 202 and ends exactly at the edge.
            m_tiles[i]->setGeometry(x, 0, tw, h);
            x += tileW + metrics::modeTileRowGap;
        }
    } else {
        int y = 0;
        for (auto *t : m_tiles) {
            // Stacked tiles keep their own heights, and y ends at the total that heightForWidth
            // reports.
            const int h = t->heightForWidth(w);
            t->setGeometry(0, y, w, h);
            y += h + metrics::modeTileStackGap;
        }
    }
    // Asks the enclosing layout to query the size again when it gave another height than this
    // width needs. Once they agree, nothing is requested.
    if (height() != heightForWidth(w))
        updateGeometry();
}

} // namespace corvane
