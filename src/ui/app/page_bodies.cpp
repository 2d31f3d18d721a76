// The page bodies of the main screen. A page adds its class here; the screen asks for a
// body each time its page is entered and deletes it when the page is left.
#include "corvane_app.h"
#include "connect_page.h"
#include "help_page.h"
#include "key_mapping_panel.h"
#include "test_page.h"
#include "ws_server.h"

namespace corvane {

QWidget *makePageBody(Page page, PageContext &context)
{
    switch (page) {
    case Page::connect:
        return makeConnectPageBody(context);
    case Page::keys:
        return new KeyMappingPanel(context.keyMapping, context.server.outputSystem());
    case Page::test:
        return new TestPage(context.server, [&screen = context.screen] { screen.openGameControllers(); });
    case Page::help:
        return makeHelpPageBody(context);
    }
    return nullptr;
}

} // namespace corvane
