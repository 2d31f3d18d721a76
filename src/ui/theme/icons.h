#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace corvane {

// The symbols the window uses (Material Symbols, rounded, weight 400), from
// assets/icons/symbols/, embedded as outlines. Each is drawn as a single-colour mask.
enum class Icon {
    wifiTethering,  // radio waves: Connect
    keyboard,
    gamepad,        // game controller
    help,           // question mark in a circle
    power,
    copy,
    check,
    checkCircle,
    openInNew,
    download,
    dns,            // server rack
    shield,
    output,         // output arrow
    linkOff,        // broken link
    info,           // letter i in a circle
    warning,        // triangle with exclamation mark
    exclamation,    // exclamation mark alone
    error,          // exclamation mark in a circle
    close,          // cross
    dash,
    restart,
    backspace,
    wifiOff,
    qrCode,
    arrowUp,        // filled triangles, for D-pad arms
    arrowDown,
    arrowLeft,
    arrowRight,
    chevronUp,
    chevronDown,
    chevronLeft,
    chevronRight,
    join,           // two joined shapes
    radioChecked,
    radioUnchecked,
    touchApp,
    mouse,
    videogameAsset,
    circle,         // filled circle
};

namespace icons {

// The symbol's name: its SVG file's name in assets/icons/symbols/, without ".svg".
QString name(Icon icon);

// The symbol at size × size logical pixels in one colour, for the given device pixel
// ratio. Rendered once per (icon, size, colour, ratio) and cached.
QPixmap pixmap(Icon icon, int size, const QColor &color, qreal devicePixelRatio = 1.0);

// Paints the symbol into rect (square expected) in colour, at the painter's resolution.
void paint(QPainter &painter, Icon icon, const QRectF &rect, const QColor &color);

// A QIcon in one colour (for Qt widgets that take icons).
QIcon qicon(Icon icon, const QColor &color, int size = 24);

// The brand image (assets/icons/icon.png, 256 × 256), decoded on each call: callers keep
// only the size they draw.
QImage brandImage();

// The brand image as the window icon. The pixmaps are made when the platform asks for
// them and not kept: the window holds its icon for the whole run.
QIcon brandIcon();

} // namespace icons
} // namespace corvane
