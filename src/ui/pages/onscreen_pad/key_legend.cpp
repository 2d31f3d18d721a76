/*
 * Shows a fixed table of control names and their keys as pills, placed by hand instead of by a
 * layout. One wrapping routine computes the pill rectangles for a given width; the height reported
 * to the parent layout and the geometry set on resize both come from it, so they agree.
 */
#include "key_legend.h"

#include "metrics.h"
#include "palette.h"
#include "pill.h"
#include "type_scale.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {
QFont legendNameFont() { return type::sans(metrics::testLegendTextSize, 600); }
QFont legendKeysFont() { return type::mono(metrics::testLegendTextSize, 700); }
} // namespace

KeyLegend::KeyLegend(QWidget *parent) : QWidget(parent)
{
    m_entries = {
        {QStringLiteral("L-Stick"), QStringLiteral("W A S D")},
        {QStringLiteral("D-Pad"), QStringLiteral("↑ ↓ ← →")},
        {QStringLiteral("R-Stick"), QStringLiteral("I J K L")},
        {QStringLiteral("A / B / X / Y"), QStringLiteral("Space B N M")},
        {QStringLiteral("LB / RB"), QStringLiteral("Q / E")},
        {QStringLiteral("LT / RT"), QStringLiteral("T / R")},
        {QStringLiteral("Sel / Sta / Home"), QStringLiteral("1 / 2 / 3")},
        {QStringLiteral("L-Click / R-Click"), QStringLiteral("F / G")},
    };
    Pill::Look look;
    look.font = legendNameFont();
    look.textColor = palette::textMuted;
    look.fill = palette::raised;
    look.border = palette::line;
    look.padH = metrics::testLegendPadH;
    look.padV = metrics::testLegendPadV;
    look.detailFont = legendKeysFont();
    look.detailColor = palette::textPrimary;
    look.detailGap = metrics::testLegendInnerGap;
    // One look serves for the whole row of pills; just the detail text changes from entry to
    // entry.
    for (const auto &e : m_entries) {
        look.detail = e.keys;
        m_pills.append(new Pill(e.name, look, this));
    }
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag in the policy a parent layout would not ask for heightForWidth, and
    // wrapped rows could be cut off.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

QList<QRectF> KeyLegend::_chipRects(int width) const
{
    QList<QRectF> rects;
    qreal x = 0, y = 0, rowHeight = 0;
    for (const Pill *pill : m_pills) {
        const QSizeF s = pill->sizeHint();
        // The x > 0 test keeps a pill wider than the widget at the start of its row instead of
        // leaving an empty row above it. With a width of 300 and a gap of 8, pills of 200 and 120
        // wrap: the second would span 208 to 328.
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += rowHeight + metrics::testLegendGap;
            rowHeight = 0;
        }
        rects.append(QRectF(QPointF(x, y), s));
        x += s.width() + metrics::testLegendGap;
        rowHeight = std::max(rowHeight, s.height());
    }
    return rects;
}

int KeyLegend::heightForWidth(int width) const
{
    const auto rects = _chipRects(width);
    // The last pill lies in the lowest row, so its bottom edge, rounded up to a whole pixel, gives
    // the height.
    return rects.isEmpty() ? 0 : static_cast<int>(std::ceil(rects.last().bottom()));
}

QSize KeyLegend::sizeHint() const
{
    return {metrics::testLegendHintWidth, heightForWidth(metrics::testLegendHintWidth)};
}

QSize KeyLegend::minimumSizeHint() const
{
    return {metrics::testLegendMinWidth, heightForWidth(metrics::testLegendMinWidth)};
}

void KeyLegend::resizeEvent(QResizeEvent *event)
{
    const auto rects = _chipRects(width());
    // Rectangles and pills share their index, since _chipRects walks m_pills in order.
    for (qsizetype i = 0; i < rects.size(); ++i)
        m_pills[i]->setGeometry(rects[i].toRect());
    QWidget::resizeEvent(event);
}

} // namespace corvane
