// The page bodies of the main screen, each built from the shared objects it uses and
// its host. The screen asks for a body each time its page is entered and deletes it when
// the page is left.
#include "corvane_app.h"
#include "connect_page.h"
#include "desktop_settings.h"
#include "help_page.h"
#include "key_mapping_service.h"
#include "key_mapping_panel.h"
#include "onscreen_pad_page.h"
#include "ws_server.h"

namespace corvane {

QWidget *makePageBody(Page page, PageContext &context)
{
    switch (page) {
    case Page::connect: {
        auto *connect = new ConnectPage(context.server, context.keyMapping, context.host);
        AppSettings &settings = context.settings;
        QObject::connect(connect, &ConnectPage::portChosen, connect, [&settings](quint16 port) {
            settings.setChosenPort(port);
        });
        connect->addSection(new DesktopSettings(settings, context.host));
        return connect;
    }
    case Page::keys: {
        auto *panel = new KeyMappingPanel(context.keyMapping, context.host);
        const SetupView &setup = context.server.setup();
        const auto follow = [panel, &setup] { panel->setKeysHint(setup.advice().keysHint(setup.facts())); };
        follow();
        QObject::connect(&setup, &SetupView::changed, panel, follow);
        return panel;
    }
    case Page::test: {
        auto *page = new OnscreenPadPage(context.server.onscreenPad(), context.server.setup(), context.host);
        KeyMappingService &keys = context.keyMapping;
        const auto follow = [page, &keys] { page->setOutputMode(keys.mode()); };
        follow();
        QObject::connect(&keys, &KeyMappingService::changed, page, follow);
        return page;
    }
    case Page::help: {
        const SetupView &setup = context.server.setup();
        auto *help = new HelpPage(context.host, setup.facts());
        QObject::connect(&setup, &SetupView::changed, help, [help, &setup] { help->setFacts(setup.facts()); });
        return help;
    }
    }
    return nullptr;
}

} // namespace corvane
