#pragma once

#include <QString>

namespace corvane {

// A QR code of text drawn with block characters, two modules per character cell, with
// its quiet zone. With colours it paints dark on light itself, so it scans on dark and
// light terminals alike; without, light modules are the blocks (for dark terminals).
QString terminalQr(const QString &text, bool colours);

} // namespace corvane
