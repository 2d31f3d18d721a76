#pragma once

#include <QLayout>
#include <QWidget>

#include <vector>

namespace corvane {

// Takes a widget out of its layout and deletes it once control is back in the event
// loop: the widget may be the button whose click led here.
void retireWidget(QWidget *widget);

// Retires every widget of a layout, which is then empty.
void retireAll(QLayout *layout);

// The widgets of a layout that are a W, in layout order.
template <typename W>
std::vector<W *> widgetsIn(const QLayout *layout)
{
    std::vector<W *> found;
    for (int i = 0; i < layout->count(); ++i)
        if (auto *widget = qobject_cast<W *>(layout->itemAt(i)->widget()))
            found.push_back(widget);
    return found;
}

} // namespace corvane
