#pragma once
// The Connect page's sections: a caption in capitals, and under it a card of rows.
class QString;
class QVBoxLayout;

namespace corvane {

// The space above a section's caption, and between the caption and what it heads.
inline constexpr int sectionGap = 28;
inline constexpr int captionGap = 12;

// Adds a section to column: the caption, then an empty card; its rows go into the column
// returned, edge to edge and without spacing (dividers go between them).
QVBoxLayout *addCaptionedCard(QVBoxLayout &column, const QString &caption);

} // namespace corvane
