/*
 * Takes widgets out of their layout at once but defers their deletion, so the layout can be
 * refilled while a retired button's click handler is still running.
 */
#include "retire_widget.h"

#include <QLayout>
#include <QWidget>

namespace corvane {

void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    if (QWidget *parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->setParent(nullptr);
    widget->deleteLater();
}

void retireAll(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
}

} // namespace corvane
