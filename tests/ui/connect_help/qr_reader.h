/*
 * The picture is turned into tightly packed 8-bit gray pixels, which a zbar scanner limited to QR
 * codes searches; the decoded texts come back as a list, empty when nothing was found.
 */
#pragma once
// Reads QR codes out of an image with zbar, a reader independent of the encoder.
#include <QImage>
#include <QStringList>

#include <zbar.h>

namespace corvane::test {

inline QStringList readQrCodes(const QImage &picture)
{
    using namespace zbar;
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    QByteArray data;
    data.reserve(gray.width() * gray.height());
    // QImage pads its scan lines to multiples of four bytes, but zbar expects rows without gaps: a
    // picture 30 wide gives 30 bytes per row here, not 32.
    for (int y = 0; y < gray.height(); ++y)
        data.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());

    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t *image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(gray.width()), unsigned(gray.height()));
    // With no cleanup handler zbar leaves the pixels alone, so data must outlive image.
    zbar_image_set_data(image, data.constData(), unsigned(data.size()), nullptr);

    QStringList found;
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t *s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
            found << QString::fromUtf8(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

} // namespace corvane::test
