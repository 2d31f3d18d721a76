// The controller page's table: what is served, with which head, and what is refused.
#include "web_pages.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <map>

using namespace corvane;

namespace {

struct Answer {
    QByteArray status;
    std::map<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

Answer split(const QByteArray &response)
{
    Answer answer;
    const qsizetype end = response.indexOf("\r\n\r\n");
    EXPECT_GE(end, 0);
    const QList<QByteArray> lines = response.left(end).split('\n');
    answer.status = lines.first().trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        answer.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    answer.body = response.mid(end + 4);
    return answer;
}

QByteArray request(const QByteArray &method, const QByteArray &target, const QByteArray &extra = {})
{
    return method + ' ' + target + " HTTP/1.1\r\nHost: 192.168.1.20:7777\r\n" + extra + "\r\n";
}

Answer get(const QByteArray &target, const QByteArray &extra = {})
{
    const auto response = answerPageRequest(request("GET", target, extra), {});
    EXPECT_TRUE(response) << target.toStdString();
    return response ? split(*response) : Answer{};
}

} // namespace

TEST(WebPages, ServesEachFileOfTheTableWithItsTypeLengthAndSafetyHeaders)
{
    const struct {
        const char *path;
        const char *type;
        const char *starts;
    } files[] = {
        {"/", "text/html; charset=utf-8", "<!doctype html>"},
        {"/style.css", "text/css; charset=utf-8", "/*"},
        {"/main.js", "text/javascript; charset=utf-8", "//"},
        {"/connection.js", "text/javascript; charset=utf-8", "//"},
        {"/controls.js", "text/javascript; charset=utf-8", "//"},
        {"/rumble.js", "text/javascript; charset=utf-8", "//"},
        {"/touchpad.js", "text/javascript; charset=utf-8", "//"},
        {"/wire.js", "text/javascript; charset=utf-8", "//"},
        {"/icon.png", "image/png", "\x89PNG"},
    };
    qsizetype pageBytes = 0;
    for (const auto &file : files) {
        SCOPED_TRACE(file.path);
        Answer a = get(file.path);
        EXPECT_EQ(a.status, "HTTP/1.1 200 OK");
        EXPECT_EQ(a.headers["content-type"], file.type);
        EXPECT_EQ(a.headers["content-length"], QByteArray::number(a.body.size()));
        EXPECT_TRUE(a.body.startsWith(file.starts));
        EXPECT_EQ(a.headers["cache-control"], "no-cache");
        EXPECT_TRUE(a.headers["etag"].startsWith('"') && a.headers["etag"].endsWith('"'));
        EXPECT_EQ(a.headers["x-content-type-options"], "nosniff");
        EXPECT_EQ(a.headers["referrer-policy"], "no-referrer");
        EXPECT_EQ(a.headers["connection"], "close");
        const QByteArray csp = a.headers["content-security-policy"];
        EXPECT_TRUE(csp.contains("default-src 'none'"));
        EXPECT_TRUE(csp.contains("script-src 'self'"));
        EXPECT_TRUE(csp.contains("style-src 'self'"));
        EXPECT_TRUE(csp.contains("connect-src 'self' ws://192.168.1.20:7777;"));
        if (QByteArray(file.type).startsWith("text/"))
            pageBytes += a.body.size();
    }
    // The page must load quickly over a phone's Wi-Fi.
    EXPECT_LT(pageBytes, 60 * 1024);
}

TEST(WebPages, HeadGivesTheHeadOnlyAndAKnownTagGives304)
{
    Answer full = get("/style.css");
    const auto head = answerPageRequest(request("HEAD", "/style.css"), {});
    ASSERT_TRUE(head);
    Answer h = split(*head);
    EXPECT_EQ(h.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(h.headers["content-length"], QByteArray::number(full.body.size()));
    EXPECT_TRUE(h.body.isEmpty());

    const QByteArray tag = full.headers["etag"];
    Answer same = get("/style.css", "If-None-Match: \"other\", " + tag + "\r\n");
    EXPECT_EQ(same.status, "HTTP/1.1 304 Not Modified");
    EXPECT_TRUE(same.body.isEmpty());
    EXPECT_EQ(same.headers["etag"], tag);
    EXPECT_EQ(get("/style.css", "If-None-Match: \"stale\"\r\n").status, "HTTP/1.1 200 OK");
    EXPECT_NE(get("/main.js").headers["etag"], tag);
}

TEST(WebPages, StatusTellsPlayersAndMaximumAndIsNeverCached)
{
    const auto response = answerPageRequest(request("GET", "/status"), {4, 4});
    ASSERT_TRUE(response);
    Answer a = split(*response);
    EXPECT_EQ(a.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(a.headers["content-type"], "application/json");
    EXPECT_EQ(a.headers["cache-control"], "no-store");
    EXPECT_EQ(a.body, "{\"players\":4,\"max\":4}");
    EXPECT_EQ(split(*answerPageRequest(request("GET", "/status?t=1"), {2, 4})).body, "{\"players\":2,\"max\":4}");
}

TEST(WebPages, QueryStringsServeTheSameFile)
{
    EXPECT_EQ(get("/?from=qr").body, get("/").body);
    EXPECT_EQ(get("/style.css?v=2").body, get("/style.css").body);
}

TEST(WebPages, EverythingOutsideTheTableIsLeftToTheGate)
{
    const struct {
        const char *what;
        QByteArray head;
    } refused[] = {
        {"unknown path", request("GET", "/favicon.ico")},
        {"file name of the page", request("GET", "/index.html")},
        {"dot-dot", request("GET", "/../etc/passwd")},
        {"dot-dot inside", request("GET", "/x/../style.css")},
        {"encoded dot-dot", request("GET", "/%2e%2e/%2e%2e/etc/passwd")},
        {"encoded name", request("GET", "/%73tyle.css")},
        {"encoded slash", request("GET", "%2F")},
        {"backslash", request("GET", "/..\\main.js")},
        {"resource path", request("GET", ":/web/main.js")},
        {"absolute form", request("GET", "http://evil.example/")},
        {"asterisk", request("OPTIONS", "*")},
        {"POST", request("POST", "/")},
        {"lower-case method", request("get", "/")},
        {"request body", request("GET", "/", "Content-Length: 5\r\n")},
        {"chunked body", request("GET", "/", "Transfer-Encoding: chunked\r\n")},
        {"upgrade", request("GET", "/", "Upgrade: websocket\r\nConnection: Upgrade\r\n")},
        {"HTTP/2 line", "GET / HTTP/2.0\r\n\r\n"},
        {"extra space", "GET  / HTTP/1.1\r\n\r\n"},
        {"no end of head", "GET / HTTP/1.1\r\nHost: x\r\n"},
        {"broken header line", "GET / HTTP/1.1\r\nno colon here\r\n\r\n"},
        {"not HTTP", "\x16\x03\x01 hello\r\n\r\n"},
        {"empty", ""},
    };
    for (const auto &c : refused)
        EXPECT_FALSE(answerPageRequest(c.head, {})) << c.what;
    // A bodyless Content-Length is not a body.
    EXPECT_TRUE(answerPageRequest(request("GET", "/", "Content-Length: 0\r\n"), {}));
    EXPECT_TRUE(answerPageRequest("GET / HTTP/1.0\r\n\r\n", {}));
}

TEST(WebPages, OnlyAPlainHostIsNamedInThePolicy)
{
    const struct {
        QByteArray host;
        const char *connect;
    } cases[] = {
        {"10.0.0.5:7790", "connect-src 'self' ws://10.0.0.5:7790;"},
        {"corvane-pc.local", "connect-src 'self' ws://corvane-pc.local;"},
        {"x; script-src *", "connect-src 'self';"},
        {"a:1:2", "connect-src 'self';"},
        {"", "connect-src 'self';"},
    };
    for (const auto &c : cases) {
        const auto response = answerPageRequest("GET / HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n", {});
        ASSERT_TRUE(response) << c.host.toStdString();
        EXPECT_TRUE(split(*response).headers["content-security-policy"].contains(c.connect))
            << c.host.toStdString() << ": " << split(*response).headers["content-security-policy"].toStdString();
    }
}
