/*
 * Shows a text beside a copy button and picks the largest font size at which it fits on one line.
 * Both a new text and a resize lead to _fit(), which shrinks the font step by step and switches
 * the label to wrapping only when the smallest size is still too wide.
 */
#include "address_box.h"

#include "copy_button.h"
#include "desk_label.h"
#include "metrics.h"
#include "palette.h"
#include "type_scale.h"

#include <QFontMetricsF>
#include <QHBoxLayout>

namespace corvane {

namespace {
constexpr qreal addressTextSize = 20.0;
constexpr qreal smallestTextSize = 14.0;
constexpr qreal addressLetterSpacing = 0.3;

QFont addressFont(qreal size)
{
    QFont f = type::mono(size);
    f.setLetterSpacing(QFont::AbsoluteSpacing, addressLetterSpacing);
    return f;
}
} // namespace

AddressBox::AddressBox(QWidget *parent)
    : RoundedBox(metrics::addressBoxRadius, palette::background, palette::lineStrong, parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(0);
    m_text = new DeskLabel(QString(), type::TextStyle::mono, DeskLabel::Mode::elided);
    m_text->setObjectName(QStringLiteral("addressText"));
    m_size = addressTextSize;
    m_text->setFont(addressFont(m_size));
    // The label's own width is ignored, so a long text cannot force the box wider; _fit() adapts
    // the text to the width instead.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    m_copy = new CopyButton(QString());
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
}

void AddressBox::setText(const QString &text)
{
    // The label gets the text first because _fit() measures what the label holds.
    m_text->setText(text);
    m_copy->setCopyText(text);
    _fit();
}

bool AddressBox::wrapped() const { return m_text->mode() == DeskLabel::Mode::wrap; }

void AddressBox::resizeEvent(QResizeEvent *event)
{
    RoundedBox::resizeEvent(event);
    _fit();
}

void AddressBox::_fit()
{
    const QMargins margins = layout()->contentsMargins();
    const qreal room = width() - margins.left() - margins.right() - m_copy->sizeHint().width();
    // Before the first layout the box can be narrower than its margins and button; the current
    // font is then kept.
    if (room <= 0)
        return;
    // Each fit starts from the full size, so the text grows back when the box widens. It tries 20,
    // 19 and so on down to 14.
    qreal size = addressTextSize;
    while (size > smallestTextSize
           && QFontMetricsF(addressFont(size)).horizontalAdvance(m_text->text()) > room)
        size -= 1.0;
    // Measured again because the loop also ends at the smallest size, whether or not the text fits
    // there.
    const bool wrap = QFontMetricsF(addressFont(size)).horizontalAdvance(m_text->text()) > room;
    if (size != m_size) {
        m_size = size;
        m_text->setFont(addressFont(size));
    }
    const DeskLabel::Mode mode = wrap ? DeskLabel::Mode::wrap : DeskLabel::Mode::elided;
    if (m_text->mode() != mode)
        m_text->setMode(mode);
}

QString AddressBox::text() const { return m_text->text(); }

} // namespace corvane
