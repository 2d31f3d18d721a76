#pragma once
// Counting a colour in a widget's picture: what screenshot tests check they show.
#include <QColor>
#include <QImage>
#include <QWidget>

namespace corvane::test {

// How many pixels of a widget's picture are exactly this colour.
inline int pixelsOf(QWidget *widget, const QColor &color)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == color.rgb();
    return count;
}

} // namespace corvane::test
