/*
 * Measures and paints plain text on its own instead of leaving it to QLabel, so that the style's
 * line height and the ellipsis take effect. The size functions and paintEvent share _lineHeight,
 * and in wrap mode both the height and the painted lines come from _layout, so the space asked for
 * matches what is drawn. Setters that can change the size finish with _changed, while setColor
 * only repaints.
 */
#include "desk_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace corvane {

DeskLabel::DeskLabel(const QString &text, type::TextStyle style, QWidget *parent)
    : DeskLabel(text, style, Mode::wrap, parent)
{
}

DeskLabel::DeskLabel(const QString &text, type::TextStyle style, Mode mode, QWidget *parent)
    : QLabel(text, parent), m_style(style), m_mode(mode), m_color(type::color(style)),
      m_lineHeight(type::definition(style).lineHeight)
{
    setFont(type::font(style));
    setTextFormat(Qt::PlainText);
    setWordWrap(mode == Mode::wrap);
    setSizePolicy(QSizePolicy::Preferred, mode == Mode::wrap ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    if (mode == Mode::wrap) {
        // The two-argument setSizePolicy above builds a policy without the height-for-width flag,
        // so the flag has to be added after it.
        QSizePolicy sp = sizePolicy();
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
}

// Takes font, colour and line height from the style, which discards earlier setColor, setWeight
// and setLineHeight calls; make those after this one.
void DeskLabel::setTextStyle(type::TextStyle style)
{
    m_style = style;
    m_color = type::color(style);
    m_lineHeight = type::definition(style).lineHeight;
    setFont(type::font(style));
    _changed();
}

void DeskLabel::setMode(Mode mode)
{
    m_mode = mode;
    setWordWrap(mode == Mode::wrap);
    QSizePolicy sp(QSizePolicy::Preferred, mode == Mode::wrap ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    sp.setHeightForWidth(mode == Mode::wrap);
    setSizePolicy(sp);
    _changed();
}

void DeskLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void DeskLabel::setWeight(int weight)
{
    setFont(type::withWeight(font(), weight));
    _changed();
}

void DeskLabel::setLineHeight(qreal multiple)
{
    m_lineHeight = multiple;
    _changed();
}

void DeskLabel::_changed()
{
    // Both calls are needed: updateGeometry makes the parent layout read the new hints, but a
    // layout that then leaves the size alone causes no repaint.
    updateGeometry();
    update();
}

// The multiple applies to the style's size, with the font's height as the lower limit. For a size
// of 14 and a font height of 17, a multiple of 1.5 gives 21, while 1.0 gives 17 and not 14.
qreal DeskLabel::_lineHeight() const
{
    const QFontMetricsF fm(font());
    if (m_lineHeight > 0)
        return qMax(fm.height(), type::definition(m_style).size * m_lineHeight);
    return fm.height();
}

qreal DeskLabel::_layout(qreal width, QList<QPair<QString, qreal>> *lines) const
{
    const QString t = text();
    const qreal lh = _lineHeight();
    qreal y = 0;
    int count = 0;
    for (const QString &paragraph : t.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        QTextOption option;
        // Breaks inside a word only when that word alone is wider than the line, so a long
        // unbroken string still wraps.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The line has no extent until its width is set, so its length and natural width are
            // read after this. Margins wider than the label give a width of 0 or less, which is
            // raised to 1.
            line.setLineWidth(qMax<qreal>(1, width));
            if (lines)
                lines->append({paragraph.mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
            y += lh;
            ++count;
        }
        layout.endLayout();
        if (paragraph.isEmpty()) {
            if (lines)
                lines->append({QString(), 0});
            y += lh;
            ++count;
        }
    }
    return count ? y : lh;
}

QSize DeskLabel::sizeHint() const
{
    const QFontMetricsF fm(font());
    const QMargins m = contentsMargins();
    if (m_mode == Mode::elided)
        return {qCeil(fm.horizontalAdvance(text())) + m.left() + m.right() + 1,
                qCeil(_lineHeight()) + m.top() + m.bottom()};
    // Wrapping: prefer one line up to a sensible width; layouts narrow it via heightForWidth.
    qreal natural = 0;
    for (const QString &p : text().split(QLatin1Char('\n')))
        natural = qMax(natural, fm.horizontalAdvance(p));
    // The spare pixel keeps rounding from wrapping text that should fit: a natural width of 250.3
    // asks for 252, and one of 900 is held to 600 and wraps. The margins added below are taken off
    // again by heightForWidth, so the text is laid out in w.
    const int w = qMin(qCeil(natural) + 1, 600);
    return {w + m.left() + m.right(), heightForWidth(w + m.left() + m.right())};
}

QSize DeskLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    if (m_mode == Mode::elided)
        return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
                qCeil(_lineHeight()) + m.top() + m.bottom()};
    return {QFontMetrics(font()).averageCharWidth() * 4, qCeil(_lineHeight())};
}

int DeskLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    if (m_mode == Mode::elided)
        return qCeil(_lineHeight()) + m.top() + m.bottom();
    return qCeil(_layout(width - m.left() - m.right())) + m.top() + m.bottom();
}

void DeskLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color);
    const QRectF area = QRectF(contentsRect());
    const QFontMetricsF fm(font());
    const qreal lh = _lineHeight();
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    // Lines are drawn at a baseline point, where drawText knows no alignment, so the start of each
    // line is worked out here from its width.
    auto xFor = [&](qreal w) {
        if (h & Qt::AlignHCenter)
            return area.left() + (area.width() - w) / 2;
        if (h & Qt::AlignRight)
            return area.right() - w;
        return area.left();
    };
    // Each line is centred in its line box, as with CSS line-height.
    auto baseline = [&](qreal top) { return top + (lh - fm.height()) / 2 + fm.ascent(); };
    if (m_mode == Mode::elided) {
        const QString shown = fm.elidedText(text(), Qt::ElideRight, area.width());
        qreal top = area.top();
        if (alignment() & Qt::AlignVCenter)
            top = area.top() + (area.height() - lh) / 2;
        p.drawText(QPointF(xFor(fm.horizontalAdvance(shown)), baseline(top)), shown);
        return;
    }
    QList<QPair<QString, qreal>> lines;
    const qreal total = _layout(area.width(), &lines);
    // QLabel aligns to AlignVCenter by default, so spare height is split above and below the whole
    // block of lines.
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - total) / 2;
    for (const auto &[lineText, lineWidth] : lines) {
        QString shown = lineText;
        // A wrapped line keeps the space it broke at; left in, it would push centred and
        // right-aligned lines off to the left.
        while (shown.endsWith(QLatin1Char(' ')))
            shown.chop(1);
        p.drawText(QPointF(xFor(fm.horizontalAdvance(shown)), baseline(top)), shown);
        top += lh;
    }
}

DeskLabel *DeskLabel::sectionCaption(const QString &text, QWidget *parent)
{
    return new DeskLabel(text, type::TextStyle::sectionLabel, Mode::elided, parent);
}

} // namespace corvane
