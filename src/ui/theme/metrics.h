#pragma once

#include "palette.h"

#include <QColor>

// Sizes, radii and timings shared by the widgets and pages (logical pixels, ms).
namespace corvane::metrics {

// Interaction feedback on plain clickable rows and items.
inline const QColor hoverHighlight = palette::withAlpha(QColor(Qt::white), 0.04);
inline const QColor pressSplash = palette::withAlpha(palette::accent, 0.08);

inline constexpr int fillAnimationMs = 200;

// The keyboard focus ring: accent along a control's edge, a dark line inside it.
inline constexpr qreal focusRingWidth = 2.0;
inline constexpr qreal focusRingGap = 1.5;

// Tooltips.
inline constexpr int tooltipDelayMs = 400;

// The port field on the Connect page.
inline constexpr int portFieldWidth = 84;
inline constexpr int portFieldHeight = 38;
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

// Key Mapping page. Output-mode tiles: symbol, title over description, radio mark.
inline constexpr int modeTileRadius = 12;
inline constexpr int modeTileSymbol = 22;
inline constexpr int modeTilePad = 14;
inline constexpr int modeTileRadio = 18;
inline constexpr int modeTileSymbolGap = 12;
inline constexpr int modeTileRadioGap = 10;
inline constexpr int modeTileTitleGap = 2;
inline constexpr qreal modeTileMinTextWidth = 20.0;
inline constexpr int modeTileHintWidth = 300;
inline constexpr qreal modeTileBorder = 1.0;
inline constexpr qreal modeTileMarkedBorder = 1.5;
inline constexpr qreal modeTileMarkedFillOpacity = 0.10;
// The three tiles side by side from 560 wide (12 apart), else stacked with 8 below each.
inline constexpr int modeTilesInRowFrom = 560;
inline constexpr int modeTileRowGap = 12;
inline constexpr int modeTileStackGap = 8;
inline constexpr int modeTileRowHintWidth = 700;
inline constexpr int modeTileRowMinWidth = 200;

// Key caps: the face sits 1 px in from the edge colour, 3 px up from its lower edge
// when bound or capturing (the key's depth).
inline constexpr int keyCapMinWidth = 76;
inline constexpr int keyCapHeight = 32;
inline constexpr int keyCapRadius = 7;
inline constexpr int keyCapPadH = 12;
inline constexpr qreal keyCapTextSize = 12.0;
inline constexpr int keyCapEdge = 1;
inline constexpr qreal keyCapDepth = 3.0;
inline constexpr qreal keyCapCaptureFillOpacity = 0.16;
inline constexpr int keyCapAnimationMs = 120;

// The Key Mapping page's column: caption, tiles, hint line, bindings.
inline constexpr int keymapCaptionGap = 10;
inline constexpr int keymapHintGap = 10;
inline constexpr int keymapSectionGap = 28;
inline constexpr int keymapBindingsCaptionGap = 12;
inline constexpr int keymapHintIconSize = 15;
inline constexpr int keymapHintIconGap = 8;
inline constexpr int keymapHeaderButtonGap = 4;
inline constexpr int keymapMessageMs = 2000;
inline constexpr int keymapUndoMs = 8000; // Clear all's message, with Undo

// Binding group cards: three columns from 900 wide, two from 560, else one.
inline constexpr int bindingThreeColumnsFrom = 900;
inline constexpr int bindingTwoColumnsFrom = 560;
inline constexpr int bindingColumnGap = 16;
inline constexpr int bindingGroupGap = 16;
inline constexpr int bindingCardPadLeft = 18;
inline constexpr int bindingCardPadTop = 16;
inline constexpr int bindingCardPadRight = 12;
inline constexpr int bindingCardPadBottom = 10;
inline constexpr int bindingCardIconSize = 16;
inline constexpr int bindingCardHeadGap = 8;
inline constexpr int bindingCardHeadToRows = 10;
inline constexpr int bindingRowHeight = 44;
inline constexpr int bindingRowGap = 8;
inline constexpr int bindingClearSlot = 32;
inline constexpr int bindingClearIconSize = 14;

// Test Controller page. Every control keeps 6 px of room around its box for its glow.
inline constexpr int testGlow = 6;
inline constexpr qreal testGlowOpacity = 0.28;
inline constexpr qreal testGlowStep = 2.0; // pen width added per glow ring
inline constexpr int testControlRadius = 8;
inline constexpr qreal testLine = 1.0; // hairline borders, drawn on half-pixel centres
inline constexpr int testFaceButton = 36;
inline constexpr int testDpadArm = 36;
inline constexpr int testStickKey = 38;
inline constexpr int testStickRing = 38;
inline constexpr int testHomeButton = 34;
// A 110 square holding four controls in a cross, 37 in from its sides.
inline constexpr int testCluster = 110;
inline constexpr int testClusterInset = 37;
inline constexpr int testDpadCentreRadius = 4;
// Rectangular buttons: 56 × 32 by default; the system buttons and stick clicks smaller.
inline constexpr int testButtonWidth = 56;
inline constexpr int testButtonHeight = 32;
inline constexpr qreal testButtonTextSize = 11.0;
inline constexpr int testSystemButtonWidth = 44;
inline constexpr int testSystemButtonHeight = 30;
inline constexpr qreal testSystemButtonTextSize = 10.0;
inline constexpr int testClickButtonWidth = 58;
inline constexpr int testClickButtonHeight = 26;
inline constexpr qreal testClickButtonTextSize = 9.0;
// How the controls look.
inline constexpr qreal testFaceBorder = 2.0;
inline constexpr qreal testFaceFillOpacity = 0.12;
inline constexpr qreal testStickKeyLitOpacity = 0.22;
inline constexpr qreal testButtonLitOpacity = 0.18;
inline constexpr qreal testHomeBorderOpacity = 0.35;
inline constexpr qreal testHomeIconSize = 16.0;
inline constexpr qreal testArrowIconSize = 24.0;
inline constexpr qreal testFaceTextSize = 14.0;
inline constexpr qreal testKeyTextSize = 13.0;
inline constexpr qreal testHintTextSize = 9.5;
inline constexpr qreal testHintOverlap = 2.0; // the key hint tucks under its label
inline constexpr qreal testHintOpacity = 0.92; // legible: the key to press
inline constexpr int testLitAnimationMs = 60;
// Stick rings: a 10 px dot in a 38 circle.
inline constexpr qreal testRingDot = 10.0;
inline constexpr qreal testRingActiveBorder = 2.0;
inline constexpr qreal testRingActiveFillOpacity = 0.16;
inline constexpr int testDotAnimationMs = 80;
// Trigger sliders: a title line over a 4 px track with a 14 px handle.
inline constexpr qreal testSliderHandle = 14.0;
inline constexpr qreal testSliderHandleBorder = 2.0;
inline constexpr qreal testSliderTrack = 4.0;
inline constexpr int testSliderTitleHeight = 18;
inline constexpr int testSliderHeight = 42;
inline constexpr int testSliderMinWidth = 140;
inline constexpr int testSliderHintWidth = 220;
inline constexpr int testSliderMaxWidth = 300;
inline constexpr qreal testSliderValueSize = 12.0;
// The keyboard legend's pills, 8 apart in rows that wrap.
inline constexpr qreal testLegendPadH = 10.0;
inline constexpr qreal testLegendPadV = 5.0;
inline constexpr qreal testLegendGap = 8.0;
inline constexpr qreal testLegendInnerGap = 8.0;
inline constexpr qreal testLegendTextSize = 11.5;
inline constexpr int testLegendHintWidth = 600;
inline constexpr int testLegendMinWidth = 120;
// The panel's column: focus banner (the status banner's spacing, 12 on the right, with a
// tag at its end), live bar, triggers, D-pad and buttons, sticks, legend.
inline constexpr int testSectionGap = 18;
inline constexpr int testFocusBannerPadRight = 12;
inline constexpr qreal testTagTextSize = 11.0;
inline constexpr qreal testTagFillOpacity = 0.14;
inline constexpr qreal testTagBorderOpacity = 0.45;
inline constexpr qreal testTagPadH = 10.0;
inline constexpr qreal testTagPadV = 3.0;
inline constexpr int testLiveBarPadLeft = 10;
inline constexpr int testLiveBarPadRight = 14;
inline constexpr int testLiveBarPadV = 6;
inline constexpr int testLiveBarGap = 6;
// A game's rumble on the test controller, at the live bar's end.
inline constexpr int testRumbleGap = 6;
inline constexpr int testRumbleBarWidth = 56;
inline constexpr int testRumbleBarHeight = 6;
inline constexpr int testTriggersGap = 24;
inline constexpr int testTriggerColumnGap = 4;
inline constexpr int testCaptionGap = 2;
inline constexpr int testStickColumnGap = 4;
inline constexpr int testStickHeadGap = 10;
inline constexpr int testStickCellGap = 4; // between the keys of a stick's cross
inline constexpr int testSticksGap = 16;

} // namespace corvane::metrics
