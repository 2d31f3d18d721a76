/*
 * Holds the fixed label, icon, title and subtitle of each page and looks them up by the page's
 * enum value.
 */
#include "page.h"

namespace corvane {

const PageInfo &pageInfo(Page page)
{
    // Built on the first call and kept, so returned references stay valid. The rows must follow
    // the order of Page: Page::test is 2 and takes the third row.
    static const PageInfo infos[] = {
        {QStringLiteral("Connect"), Icon::wifiTethering, QStringLiteral("Connect your phone"),
         QStringLiteral("Open Corvane on your Android phone and scan the code. Your phone and this PC must be on "
                        "the same Wi-Fi.")},
        {QStringLiteral("Key Mapping"), Icon::keyboard, QStringLiteral("Key Mapping"),
         QStringLiteral("Play games without controller support by turning controller buttons into keyboard keys.")},
        {QStringLiteral("Test Controller"), Icon::gamepad, QStringLiteral("Test Controller"),
         QStringLiteral("Check the virtual Xbox controller responds — no phone needed.")},
        {QStringLiteral("Help"), Icon::help, QStringLiteral("Help & troubleshooting"),
         QStringLiteral("Fixes for the most common setup problems.")},
    };
    return infos[static_cast<int>(page)];
}

} // namespace corvane
