/*
 * Builds a box that holds one line of text, an elided label taking the free width with a copy
 * button at its right end. setText gives both the same string, so the button is handed the whole
 * text even where the label has no room for it.
 */
#include "address_box.h"

#include "copy_button.h"
#include "desk_label.h"
#include "metrics.h"
#include "palette.h"
#include "type_scale.h"

#include <QHBoxLayout>

namespace corvane {

namespace {
constexpr qreal addressTextSize = 20.0;
constexpr qreal addressLetterSpacing = 0.3;
} // namespace

AddressBox::AddressBox(QWidget *parent)
    : RoundedBox(metrics::addressBoxRadius, palette::background, palette::lineStrong, parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(0);
    m_text = new DeskLabel(QString(), type::TextStyle::mono, DeskLabel::Mode::elided);
    QFont f = type::mono(addressTextSize);
    f.setLetterSpacing(QFont::AbsoluteSpacing, addressLetterSpacing);
    m_text->setFont(f);
    // Ignoring the label's own width lets the box shrink below it; a long address would otherwise
    // force the page wider.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    m_copy = new CopyButton(QString());
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
}

void AddressBox::setText(const QString &text)
{
    m_text->setText(text);
    m_copy->setCopyText(text);
}

QString AddressBox::text() const { return m_text->text(); }

} // namespace corvane
