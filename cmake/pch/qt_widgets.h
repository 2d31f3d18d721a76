// Precompiled for the window's libraries: the network set plus the Gui and Widgets
// headers the pages and widgets use.
#pragma once
#include "qt_network.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>
