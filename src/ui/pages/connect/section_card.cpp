/*
 * Builds a section at the end of a caller's column: gap, caption, gap, then a card whose inner
 * layout is handed back to be filled later.
 */
#include "section_card.h"

#include "desk_card.h"
#include "desk_label.h"

#include <QBoxLayout>

namespace corvane {

QVBoxLayout *addCaptionedCard(QVBoxLayout &column, const QString &caption)
{
    column.addSpacing(sectionGap);
    column.addWidget(DeskLabel::sectionCaption(caption));
    column.addSpacing(captionGap);
    auto *card = new QWidget;
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column.addWidget(new DeskCard(card, 0));
    return rows;
}

} // namespace corvane
