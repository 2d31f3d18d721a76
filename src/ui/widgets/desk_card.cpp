/*
 * Paints a rounded, bordered surface behind at most one child widget, which a layout without
 * spacing holds inside the same inset on all four sides.
 */
#include "desk_card.h"

#include "metrics.h"
#include "palette.h"

#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

DeskCard::DeskCard(QWidget *child, int inset, QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_inset(inset)
{
    m_layout->setContentsMargins(inset, inset, inset, inset);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setChild(child);
}

void DeskCard::setChild(QWidget *child)
{
    // Setting the current child again must stop here, or the delete below would destroy the very
    // widget that is then added.
    if (child == m_child)
        return;
    delete m_child;
    m_child = child;
    if (child)
        m_layout->addWidget(child);
}

void DeskCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette::line, 1));
    p.setBrush(palette::surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), metrics::cardRadius,
                      metrics::cardRadius);
}

} // namespace corvane
