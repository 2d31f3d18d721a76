/*
 * Paints a line one pixel high that stretches across its layout, by filling its whole rectangle
 * with palette::line.
 */
#include "divider.h"

#include "palette.h"

#include <QPainter>

namespace corvane {

Divider::Divider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette::line);
}

} // namespace corvane
