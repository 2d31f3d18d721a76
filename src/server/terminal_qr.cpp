/*
 * Encodes the text as a QR code and draws it two module rows per line, using full, upper-half and
 * lower-half blocks for the light modules.
 */
#include "terminal_qr.h"

#include <qrcodegen.hpp>

namespace corvane {

QString terminalQr(const QString &text, bool colours)
{
    const qrcodegen::QrCode code =
        qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM);
    constexpr int quiet = 2;
    const int size = code.getSize();
    auto light = [&](int x, int y) {
        // Coordinates outside the code count as light, which draws the quiet zone without a
        // special case.
        const bool inside = x >= 0 && y >= 0 && x < size && y < size;
        return !inside || !code.getModule(x, y);
    };
    QString out;
    for (int y = -quiet; y < size + quiet; y += 2) {
        if (colours)
            out += QStringLiteral("\x1b[97;40m"); // white blocks on black
        for (int x = -quiet; x < size + quiet; ++x) {
            const bool top = light(x, y);
            // QR sizes are odd, so the last row has no partner: size 21 runs from -2 to 22, and
            // row 23 stays unpainted.
            const bool bottom = y + 1 < size + quiet ? light(x, y + 1) : false;
            out += top && bottom ? QChar(0x2588) : top ? QChar(0x2580) : bottom ? QChar(0x2584) : QChar(' ');
        }
        if (colours)
            out += QStringLiteral("\x1b[0m");
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace corvane
