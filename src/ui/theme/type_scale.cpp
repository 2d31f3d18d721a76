/*
 * Builds the fonts, colours and line heights of the text styles from one table. The style
 * functions look their row up through definition(), while sans() and mono() take a size and weight
 * directly; new fonts are all put together in makeFont(). For monospace weights other than the
 * start weight, mono() and withWeight() call loadMonoWeights() before they set the weight.
 */
#include "type_scale.h"

#include "desk_theme.h"
#include "palette.h"

#include <QFontMetricsF>

namespace corvane::type {

namespace {
// Logical pixels to points: Qt keeps a logical DPI of 96 and scales to the device.
constexpr qreal pointsPerPixel = 72.0 / 96.0;

QFont makeFont(const QString &family, qreal size, int weight)
{
    QFont f(family);
    // 26 logical pixels become 19.5 points.
    f.setPointSizeF(size * pointsPerPixel);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}
} // namespace

const TextStyleDefinition &definition(TextStyle style)
{
    // Indexed by the enum's value: the rows must follow TextStyle's order, one for each
    // enumerator.
    static const TextStyleDefinition styles[] = {
        /* pageTitle    */ {26.0, 800, -0.5, 1.15, palette::textPrimary, false},
        /* cardTitle    */ {17.0, 700, -0.2, 0.0, palette::textPrimary, false},
        /* strong       */ {14.0, 700, 0.0, 0.0, palette::textPrimary, false},
        /* body         */ {13.5, 500, 0.0, 1.5, palette::textMuted, false},
        /* small        */ {12.0, 500, 0.0, 1.45, palette::textMuted, false},
        /* sectionLabel */ {11.0, 700, 1.3, 0.0, palette::textFaint, false},
        /* mono         */ {13.0, 600, 0.0, 0.0, palette::textPrimary, true},
    };
    return styles[static_cast<int>(style)];
}

QFont font(TextStyle style)
{
    const auto &s = definition(style);
    // Does not go through mono(), so no weights are loaded here; the mono row's 600 is the start
    // weight.
    QFont f = makeFont(s.monospace ? monoFamily : sansFamily, s.size, s.weight);
    if (s.letterSpacing != 0.0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
    return f;
}

QColor color(TextStyle style) { return definition(style).color; }

QFont sans(qreal size, int weight) { return makeFont(sansFamily, size, weight); }

// The monospace weight loaded at start; the others are loaded when first asked for.
constexpr int monoStartWeight = 600;

QFont mono(qreal size, int weight)
{
    if (weight != monoStartWeight)
        loadMonoWeights();
    return makeFont(monoFamily, size, weight);
}

QFont withWeight(QFont f, int weight)
{
    if (weight != monoStartWeight && f.family() == monoFamily)
        loadMonoWeights();
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

qreal lineHeightPx(TextStyle style)
{
    const auto &s = definition(style);
    // body gives 13.5 * 1.5 = 20.25; a style with 0, such as strong, is measured from its font.
    if (s.lineHeight > 0)
        return s.size * s.lineHeight;
    return QFontMetricsF(font(style)).height();
}

} // namespace corvane::type
