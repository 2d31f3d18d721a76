/*
 * Keeps a wrapping line of copy chips, one for each address after the first, behind a short label.
 * setAddresses() builds the texts, compares them with those shown last and refills the flow only
 * when they differ, so repeated calls with the same list leave the chips alone.
 */
#include "other_addresses.h"

#include "connect_model.h"
#include "desk_label.h"
#include "flow_layout.h"
#include "palette.h"
#include "pill.h"
#include "retire_widget.h"
#include "type_scale.h"

#include <QVBoxLayout>

namespace corvane {

namespace {
constexpr int otherGap = 10;
constexpr int otherItemGap = 6;
} // namespace

OtherAddresses::OtherAddresses(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, otherGap, 0, 0);
    column->setSpacing(0);
    auto *holder = new QWidget;
    m_flow = new FlowLayout(otherItemGap, otherItemGap, holder);
    column->addWidget(holder);
    setVisible(false);
}

// A change of port alone also rebuilds the chips, since the comparison is made on the finished
// texts and not on the addresses.
void OtherAddresses::setAddresses(const QStringList &allIps, quint16 port)
{
    QStringList others;
    for (qsizetype i = 1; i < allIps.size(); ++i)
        others << pairingText(allIps[i], port);
    setVisible(!others.isEmpty());
    if (others == m_shown)
        return;
    // Recorded before the flow is emptied, so that a list that shrinks to one address is
    // remembered as empty too.
    m_shown = others;
    while (QLayoutItem *item = m_flow->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    if (others.isEmpty())
        return;
    auto *label = new DeskLabel(QStringLiteral("Not working? Try"), type::TextStyle::small,
                                DeskLabel::Mode::elided);
    label->setColor(palette::textFaint);
    m_flow->addWidget(label);
    for (const QString &text : others)
        m_flow->addWidget(Pill::copyChip(text));
}

// Reads the chips from the layout itself, not from m_shown, and passes over the label.
QStringList OtherAddresses::chipTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_flow->count(); ++i)
        if (auto *chip = qobject_cast<Pill *>(m_flow->itemAt(i)->widget()))
            texts << chip->text();
    return texts;
}

} // namespace corvane
