#pragma once

#include "palette.h"

#include <QColor>

// Sizes, radii and timings shared by the widgets and pages (logical pixels, ms).
namespace corvane::metrics {

// Interaction feedback on plain clickable rows and items.
inline const QColor hoverHighlight = palette::withAlpha(QColor(Qt::white), 0.04);
inline const QColor pressSplash = palette::withAlpha(palette::accent, 0.08);

inline constexpr int fillAnimationMs = 200;

// Tooltips.
inline constexpr int tooltipDelayMs = 400;
inline constexpr int tooltipRadius = 6;

// Transient messages at the bottom of the window.
inline constexpr int transientWidth = 380;
inline constexpr int transientRadius = 10;
inline constexpr int transientBottomMargin = 24;
inline constexpr int transientPaddingH = 16;
inline constexpr int transientPaddingV = 14;
inline constexpr int transientDefaultMs = 2000;

// DeskButton.
inline constexpr int buttonRadius = 8;
inline constexpr qreal buttonHoverOpacity = 0.06;
inline constexpr int buttonIconSize = 16;
inline constexpr int buttonIconSizeCompact = 15;
inline constexpr int buttonIconGap = 8;
inline constexpr qreal buttonLabelSize = 13.0;
inline constexpr qreal buttonLabelSizeCompact = 12.5;
inline constexpr int buttonLabelWeight = 700;
inline constexpr int buttonPadH = 16;
inline constexpr int buttonPadV = 11;
inline constexpr int buttonPadHCompact = 12;
inline constexpr int buttonPadVCompact = 8;

// DeskCard.
inline constexpr int cardRadius = 14;
inline constexpr int cardInset = 24; // content cards; list cards use 0

// CopyButton.
inline constexpr int copyIconSize = 17;
inline constexpr int copyResetMs = 1500;
inline constexpr int copyCrossFadeMs = 150;
inline constexpr int iconButtonPadding = 8;

// Pill (the copy chip's look).
inline constexpr int chipPadH = 10;
inline constexpr int chipPadV = 4;
inline constexpr qreal chipTextSize = 11.5;
inline constexpr int chipGap = 6;
inline constexpr int chipIconSize = 12;
inline constexpr int chipMessageMs = 2000;
inline constexpr qreal chipHoverLift = 0.06; // share of white over the fill on hover

// PulseDot.
inline constexpr int dotBox = 18;
inline constexpr qreal dotCore = 8.0;
inline constexpr qreal dotHaloGrowth = 10.0;
inline constexpr qreal dotHaloOpacity = 0.35;
inline constexpr int dotPeriodMs = 1600;

// Tiles with a symbol (help cards, check rows): 38 × 38, radius 10, 19 px symbol.
inline constexpr int tileSize = 38;
inline constexpr int tileRadius = 10;
inline constexpr int tileIconSize = 19;
inline constexpr qreal tileFillOpacity = 0.12;

// Tinted boxes (the test page's banners, the live bar): a faint fill of a colour in a
// stronger border of it. The focus banner is fainter still.
inline constexpr int bannerRadius = 10;
inline constexpr qreal tintFillOpacity = 0.10;
inline constexpr qreal tintBorderOpacity = 0.35;
inline constexpr qreal focusTintFillOpacity = 0.08;
inline constexpr qreal focusTintBorderOpacity = 0.30;
// The Test page's status banner over its card: 18 px icon, 10 apart, spacing 14 left
// and 10 on the other sides; 16 between banner and card.
inline constexpr int bannerIconSize = 18;
inline constexpr int bannerGap = 10;
inline constexpr int bannerPadLeft = 14;
inline constexpr int bannerPad = 10;
inline constexpr int bannerToCard = 16;

// The code box (Help) and the address box (Connect): background fill, lineStrong border.
inline constexpr int codeBoxRadius = 8;
inline constexpr int addressBoxRadius = 10;

} // namespace corvane::metrics
