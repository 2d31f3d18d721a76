// The page bodies of the main screen, each built from the shared objects it uses and
// its host. The screen asks for a body each time its page is entered and deletes it when
// the page is left.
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
        return new ConnectPage(context.server, context.keyMapping, context.host);
    case Page::keys:
        return new KeyMappingPanel(context.keyMapping, context.host, context.server.outputSystem());
    case Page::test:
        return new TestPage(context.server, context.host);
    case Page::help:
        return new HelpPage(context.host, context.server.outputSystem());
    }
    return nullptr;
}

} // namespace corvane
