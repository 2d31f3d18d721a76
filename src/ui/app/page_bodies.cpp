// The page bodies of the main screen. A page adds its class here; the screen asks for a
// body each time its page is entered and deletes it when the page is left.
#include "corvane_app.h"
#include "connect_page.h"
#include "help_page.h"

namespace corvane {

QWidget *makePageBody(Page page, PageContext &context)
{
    Q_UNUSED(context);
    switch (page) {
    case Page::connect:
        return makeConnectPageBody(context);
    case Page::keys:
        return nullptr;
    case Page::test:
        return nullptr;
    case Page::help:
        return makeHelpPageBody(context);
    }
    return nullptr;
}

} // namespace corvane
