#pragma once
// The browser controller: a page a phone's browser opens from the connection server's
// own port, served from a fixed table of files embedded in the program.
#include <QByteArray>

#include <optional>

namespace corvane {

// What the page's status resource reports (so the page can tell "full" from "unreachable"),
// and the request's Host as the gate checked it and wrote it anew (the page's policy
// names it; empty when the request named none).
struct PageRequestContext {
    int players = 0;
    int maxPlayers = 0;
    QByteArray authority;
    bool secure = false; // asked over TLS: the page's socket is wss://
};

// The whole HTTP response (head and, for GET, body) for a plain GET or HEAD of one of
// the controller page's files; std::nullopt for every other request (the gate answers 400).
std::optional<QByteArray> answerPageRequest(const QByteArray &requestHead, const PageRequestContext &context);

// Whether the request asks for the status resource: the page does so before each try to
// join, and waits while the status says every slot is taken.
bool isStatusRequest(const QByteArray &requestHead);

} // namespace corvane
