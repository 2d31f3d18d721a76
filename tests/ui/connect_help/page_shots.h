#pragma once
// Shows a page body at a given width on the window background, as the screen's content
// column would, and saves pictures of it into the build folder.
#include "palette.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace corvane::test {

// Lays the page out at width (its height follows from the width) and shows it.
inline void showAtWidth(QWidget &page, int width)
{
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    const int height = page.hasHeightForWidth() ? page.heightForWidth(width)
                                                : page.sizeHint().height();
    page.resize(width, std::max(height, page.minimumSizeHint().height()));
    QApplication::sendPostedEvents();
    if (page.layout())
        page.layout()->activate();
    QApplication::processEvents();
}

// Puts the page into screen, edge to edge, as the screen's only content, and shows screen at
// width.
inline void showInScreen(QWidget &screen, QWidget &page, int width)
{
    auto *layout = new QVBoxLayout(&screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&page);
    showAtWidth(screen, width);
}

// Saves the page on the window background with a margin, under
// <build>/screenshots/<name>; returns whether it was written.
inline bool saveShot(QWidget &page, const QString &name, int margin = 40)
{
    const QImage body = page.grab().toImage();
    QImage shot(body.size() + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
    shot.fill(palette::background);
    QPainter(&shot).drawImage(margin, margin, body);
    const QString dir = qEnvironmentVariable("CORVANE_TEST_BUILD_DIR", QStringLiteral(".")) +
                        QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return shot.save(dir + QLatin1Char('/') + name);
}

} // namespace corvane::test
