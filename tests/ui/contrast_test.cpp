// Every text colour of the theme reads at 4.5:1 or more on every surface it is drawn on,
// computed from the theme's own colours (relative luminance, as the accessibility rules
// define it).
#include "connect_model.h"
#include "metrics.h"
#include "palette.h"
#include "type_scale.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;

namespace {

double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A tint (a colour at an opacity) over a surface, as it is painted.
QColor over(const QColor &tint, double opacity, const QColor &base)
{
    return QColor::fromRgbF(float(base.redF() + (tint.redF() - base.redF()) * opacity),
                            float(base.greenF() + (tint.greenF() - base.greenF()) * opacity),
                            float(base.blueF() + (tint.blueF() - base.blueF()) * opacity));
}

constexpr double least = 4.5;

TEST(Contrast, EveryTextColourReadsOnEverySurface)
{
    for (const QColor &text : palette::textColors)
        for (const QColor &surface : palette::surfaces)
            EXPECT_GE(contrast(text, surface), least) << text.name().toStdString() << " on " << surface.name().toStdString();
    // The text styles' own colours are among them.
    for (const auto style : {type::TextStyle::pageTitle, type::TextStyle::cardTitle, type::TextStyle::strong,
                             type::TextStyle::body, type::TextStyle::small, type::TextStyle::sectionLabel,
                             type::TextStyle::mono})
        for (const QColor &surface : palette::surfaces)
            EXPECT_GE(contrast(type::color(style), surface), least) << int(style) << " on " << surface.name().toStdString();
}

TEST(Contrast, LabelsOnFilledShapesRead)
{
    // A primary button's label; the count on the waiting badge.
    EXPECT_GE(contrast(QColor(Qt::white), palette::accentStrong), least);
    EXPECT_GE(contrast(palette::background, palette::warning), least);
    // The check rows' pills: their colour as text over a tint of itself on the card.
    for (const Check state : {Check::ok, Check::warn, Check::error, Check::off, Check::info}) {
        const QColor color = checkBadge(state).color;
        const QColor fill = over(color, metrics::tileFillOpacity, palette::surface);
        EXPECT_GE(contrast(color, fill), least) << checkBadge(state).label.toStdString();
    }
}

} // namespace
