#pragma once

class QWidget;

namespace corvane {

// Takes a widget out of its layout and deletes it once control is back in the event
// loop: the widget may be the button whose click led here.
void retireWidget(QWidget *widget);

} // namespace corvane
