#pragma once

class QApplication;
class QPalette;
class QStyle;

namespace corvane {

// Loads the embedded fonts once and registers the family names "PlusJakartaSans" and
// "JetBrainsMono". Returns false if a font file could not be loaded. The monospace
// family comes in its usual weight (600) only; see loadMonoWeights.
bool loadThemeFonts();

// Loads the monospace family's other weights (500, 700) once; type::mono and
// type::withWeight call it when a font asks for one of them. Returns false if a font file
// could not be loaded.
bool loadMonoWeights();

// The application palette: dark, window background `background`, text `textPrimary`,
// highlight `accent`, tooltips `raised`.
QPalette deskPalette();

// The application's style: Fusion underneath, with the tooltip delay and the tooltip
// and scroll bar looks of the theme.
QStyle *createDeskStyle();

// Applies fonts, palette, style and tooltip look to the application.
void applyDeskTheme(QApplication &app);

} // namespace corvane
