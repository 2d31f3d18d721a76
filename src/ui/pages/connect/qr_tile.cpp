#include "qr_tile.h"

#include "palette.h"

#include <QPainter>
#include <QPainterPath>

#include <qrcodegen.hpp>

namespace corvane {

QImage qrModules(const QString &text, const QColor &dark)
{
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    const QByteArray utf8 = text.toUtf8();
    // No boosting of the error-correction level: the code stays at L so it stays coarse.
    const QrCode code = QrCode::encodeSegments(QrSegment::makeSegments(utf8.constData()),
                                               QrCode::Ecc::LOW, QrCode::MIN_VERSION,
                                               QrCode::MAX_VERSION, -1, false);
    const int n = code.getSize();
    QImage image(n, n, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QRgb rgb = dark.rgba();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code.getModule(x, y))
                image.setPixel(x, y, rgb);
    return image;
}

QrTile::QrTile(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(tileSize, tileSize);
}

void QrTile::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_modules = text.isEmpty() ? QImage() : qrModules(text, palette::background);
    update();
}

void QrTile::setPlaceholder(Icon icon, const QColor &color)
{
    m_placeholder = icon;
    m_placeholderColor = color;
    update();
}

void QrTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, tileSize, tileSize);
    if (m_modules.isNull()) {
        QPainterPath path;
        path.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        p.fillPath(path, palette::raised);
        p.setPen(QPen(palette::line, 1));
        p.drawPath(path);
        const int at = (tileSize - symbolSize) / 2;
        // Rendered at the screen's ratio only (a QIcon would render 1× and 2× up front).
        if (m_placeholder)
            icons::paint(p, *m_placeholder, QRectF(at, at, symbolSize, symbolSize), m_placeholderColor);
        return;
    }
    QPainterPath path;
    path.addRoundedRect(tile, radius, radius);
    p.fillPath(path, Qt::white);
    // A whole number of pixels per module keeps every module the same square, edge to
    // edge; what is left of the code's place goes to the margin, evenly.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawImage(modulesRect(), m_modules);
}

QRect QrTile::modulesRect() const
{
    if (m_modules.isNull())
        return {};
    const int n = m_modules.width();
    const int side = std::max(1, codeSize / n) * n;
    const QRect code = codeRect();
    return {code.x() + (codeSize - side) / 2, code.y() + (codeSize - side) / 2, side, side};
}

} // namespace corvane
