#pragma once

#include "page.h"

#include <QWidget>

#include <functional>

namespace corvane {

class AppSettings;
class KeyMappingService;
class PageHost;
class WsServer;

// What a page body is built from: the shared objects and its host. All outlive the body.
struct PageContext {
    WsServer &server;
    KeyMappingService &keyMapping;
    AppSettings &settings;
    PageHost &host;
};

// Builds the body widget of a page, or returns nullptr for an empty body. Called each
// time the page is entered; the screen owns and deletes the body when the page is left.
using PageFactory = std::function<QWidget *(Page page, PageContext &context)>;

} // namespace corvane
