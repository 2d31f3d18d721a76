#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The type scale. Sizes are logical pixels; every text of the window uses one of these
// styles (or the family helpers below for the few one-off sizes the pages name).
namespace corvane::type {

inline const QString sansFamily = QStringLiteral("PlusJakartaSans");
inline const QString monoFamily = QStringLiteral("JetBrainsMono");

enum class TextStyle { pageTitle, cardTitle, strong, body, small, sectionLabel, mono };

struct TextStyleDefinition {
    qreal size;          // logical pixels
    int weight;          // 100..900
    qreal letterSpacing; // logical pixels, absolute
    qreal lineHeight;    // multiple of the size; 0: the font's own
    QColor color;
    bool monospace;
};

const TextStyleDefinition &definition(TextStyle style);

// The style's font and colour.
QFont font(TextStyle style);
QColor color(TextStyle style);

// Fonts by family, size in logical pixels and weight, for the sizes outside the scale.
QFont sans(qreal size, int weight);
QFont mono(qreal size, int weight = 600);

// The same font with another weight / size.
QFont withWeight(QFont f, int weight);

// Height in logical pixels of one line of the style, with its line height applied.
qreal lineHeightPx(TextStyle style);

} // namespace corvane::type
