// The controller page's files: what is served, with which head, and what is refused; and
// the page against the program it is served by.
#include "web_pages.h"

#include "phone_limits.h"
#include "wire_messages.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QString>

#include <gtest/gtest.h>

#include <map>

using namespace corvane;

namespace {

// A response taken apart for the checks. Were a header sent twice, the map would keep its last
// value.
struct Answer {
    QByteArray status;
    std::map<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Cuts a response at its first blank line. One without a blank line fails the test, but the helper
// still returns, so the caller's own checks run too.
Answer split(const QByteArray &response)
{
    Answer answer;
    const qsizetype end = response.indexOf("\r\n\r\n");
    EXPECT_GE(end, 0);
    // Splitting at the line feed leaves a carriage return on each line; the trimmed() calls below
    // take it off.
    const QList<QByteArray> lines = response.left(end).split('\n');
    answer.status = lines.first().trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        answer.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    answer.body = response.mid(end + 4);
    return answer;
}

// Builds a well-formed request. Whatever is given as extra must be whole header lines, each with
// its own line end, because the closing "\r\n" here is the blank line that ends the head.
QByteArray request(const QByteArray &method, const QByteArray &target, const QByteArray &extra = {})
{
    return method + ' ' + target + " HTTP/1.1\r\nHost: 192.168.1.20:7777\r\n" + extra + "\r\n";
}

Answer get(const QByteArray &target, const QByteArray &extra = {})
{
    // The third field is the authority the policy names; here it equals the Host that request()
    // writes. Without an answer the expectation fails and an empty Answer goes back, so no caller
    // reads an empty optional.
    const auto response = answerPageRequest(request("GET", target, extra), {0, 4, "192.168.1.20:7777"});
    EXPECT_TRUE(response) << target.toStdString();
    return response ? split(*response) : Answer{};
}

// The body served for a path, as text.
QString served(const QByteArray &path)
{
    return QString::fromUtf8(get(path).body);
}

// The text after `export const NAME =` up to its semicolon.
QString jsConstant(const QString &module, const QString &name)
{
    // [^;]* also matches line breaks, so a list spread over several lines is read whole. A
    // semicolon inside the value would cut it short. The name goes into the pattern unescaped, so
    // it must hold no pattern characters.
    const QRegularExpression pattern(QStringLiteral("export const %1 = ([^;]*);").arg(name));
    const auto match = pattern.match(module);
    EXPECT_TRUE(match.hasMatch()) << name.toStdString();
    return match.captured(1).trimmed();
}

// Gives the single-quoted texts in the order they stand: ['a', 'b'] becomes a, b. Double-quoted
// texts are not seen, and an escaped quote would end a text early.
QStringList quoted(const QString &text)
{
    QStringList out;
    for (const auto &match : QRegularExpression(QStringLiteral("'([^']*)'")).globalMatch(text))
        out << match.captured(1);
    return out;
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
        {"/awake.js", "text/javascript; charset=utf-8", "//"},
        {"/connection.js", "text/javascript; charset=utf-8", "//"},
        {"/controls.js", "text/javascript; charset=utf-8", "//"},
        {"/fingers.js", "text/javascript; charset=utf-8", "//"},
        {"/rumble.js", "text/javascript; charset=utf-8", "//"},
        {"/sender.js", "text/javascript; charset=utf-8", "//"},
        {"/status.js", "text/javascript; charset=utf-8", "//"},
        {"/touchpad.js", "text/javascript; charset=utf-8", "//"},
        {"/wire.js", "text/javascript; charset=utf-8", "//"},
        {"/pairing.js", "text/javascript; charset=utf-8", "//"},
        {"/routing.js", "text/javascript; charset=utf-8", "//"},
        {"/screen.js", "text/javascript; charset=utf-8", "//"},
        {"/settings.js", "text/javascript; charset=utf-8", "//"},
        {"/feel.js", "text/javascript; charset=utf-8", "//"},
        {"/layouts.js", "text/javascript; charset=utf-8", "//"},
        {"/arrange.js", "text/javascript; charset=utf-8", "//"},
        {"/editor.js", "text/javascript; charset=utf-8", "//"},
        {"/menu.js", "text/javascript; charset=utf-8", "//"},
        {"/motion.js", "text/javascript; charset=utf-8", "//"},
        {"/motion_panel.js", "text/javascript; charset=utf-8", "//"},
        {"/motion.css", "text/css; charset=utf-8", "/*"},
        {"/icon.png", "image/png", "\x89PNG"},
        {"/awake.mp4", "video/mp4", ""}, // its box type follows the box's length: below
        {"/awake.webm", "video/webm", "\x1a\x45\xdf\xa3"},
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
        EXPECT_TRUE(csp.contains("media-src 'self'"));
        EXPECT_TRUE(csp.contains("connect-src 'self' ws://192.168.1.20:7777;"));
        // Motion aim's files load when its panel is first opened, not with the page.
        if (QByteArray(file.type).startsWith("text/") && !QByteArray(file.path).startsWith("/motion"))
            pageBytes += a.body.size();
    }
    EXPECT_EQ(get("/awake.mp4").body.mid(4, 4), "ftyp");
    // The page must load quickly over a phone's Wi-Fi: 160 KB (the pad, its settings and
    // layout editor, and its own SHA-256 for the pairing proofs) is well under 0.2 s at
    // the slowest Wi-Fi rates a phone still plays on (what it loads at the start).
    EXPECT_LT(pageBytes, 160 * 1024);
}

TEST(WebPages, HeadGivesTheHeadOnlyAndAKnownTagGives304)
{
    Answer full = get("/style.css");
    const auto head = answerPageRequest(request("HEAD", "/style.css"), {});
    ASSERT_TRUE(head);
    Answer h = split(*head);
    EXPECT_EQ(h.status, "HTTP/1.1 200 OK");
    // HEAD announces the length of the body that GET would send, although it sends none itself.
    EXPECT_EQ(h.headers["content-length"], QByteArray::number(full.body.size()));
    EXPECT_TRUE(h.body.isEmpty());

    const QByteArray tag = full.headers["etag"];
    // The known tag comes second in the list, so comparing the header as one text, or looking at
    // its first tag alone, would miss it and send the file again.
    Answer same = get("/style.css", "If-None-Match: \"other\", " + tag + "\r\n");
    EXPECT_EQ(same.status, "HTTP/1.1 304 Not Modified");
    EXPECT_TRUE(same.body.isEmpty());
    EXPECT_EQ(same.headers["etag"], tag);
    EXPECT_EQ(get("/style.css", "If-None-Match: \"stale\"\r\n").status, "HTTP/1.1 200 OK");
    // These two files have different tags, so a tag kept for one does not bring a 304 for the
    // other.
    EXPECT_NE(get("/main.js").headers["etag"], tag);
}

// Media players (Safari's above all) fetch a video in byte ranges and play nothing from a
// server that cannot answer them.
TEST(WebPages, AnswersOneByteRangeAndServesTheWholeFileForAnyOtherRange)
{
    Answer whole = get("/awake.mp4");
    const QByteArray body = whole.body;
    const QByteArray size = QByteArray::number(body.size());
    // The rows below need offsets such as 10 and the last 20 bytes to lie inside the file. They
    // also need it to be no longer than 999999 bytes, or "bytes=999999-" would name a byte that
    // exists.
    ASSERT_GT(body.size(), 100);
    EXPECT_EQ(whole.headers["accept-ranges"], "bytes");
    // Both ends are inclusive. For a file of 1000 bytes, "bytes=-20" means the last 20, so 980 to
    // 999, and an end beyond the file is cut to 999. A start past the end, or a suffix of zero
    // bytes, gets 416. Several ranges, a reversed one, another unit or an unreadable number count
    // as no range at all and get the whole file with 200.
    const struct {
        const char *range;
        const char *status;
        qsizetype first; // -1: no part
        qsizetype last;
    } cases[] = {
        {"bytes=0-1", "HTTP/1.1 206 Partial Content", 0, 1},
        {"bytes=10-", "HTTP/1.1 206 Partial Content", 10, body.size() - 1},
        {"bytes=-20", "HTTP/1.1 206 Partial Content", body.size() - 20, body.size() - 1},
        {"bytes=5-999999", "HTTP/1.1 206 Partial Content", 5, body.size() - 1},
        {"bytes=999999-", "HTTP/1.1 416 Range Not Satisfiable", -1, 0},
        {"bytes=-0", "HTTP/1.1 416 Range Not Satisfiable", -1, 0},
        {"bytes=0-1,4-5", "HTTP/1.1 200 OK", 0, body.size() - 1},
        {"bytes=5-2", "HTTP/1.1 200 OK", 0, body.size() - 1},
        {"items=0-1", "HTTP/1.1 200 OK", 0, body.size() - 1},
        {"bytes=x-1", "HTTP/1.1 200 OK", 0, body.size() - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.range);
        Answer a = get("/awake.mp4", QByteArray("Range: ") + c.range + "\r\n");
        EXPECT_EQ(a.status, c.status);
        // A refused range has no part to compare, and its first of -1 must not reach the
        // arithmetic below.
        if (c.first < 0) {
            EXPECT_EQ(a.headers["content-range"], "bytes */" + size);
            EXPECT_TRUE(a.body.isEmpty());
            continue;
        }
        // The end is inclusive, hence the + 1: 0-1 is two bytes, and 0 to size - 1 is the whole
        // file.
        EXPECT_EQ(a.body, body.mid(c.first, c.last - c.first + 1));
        EXPECT_EQ(a.headers["content-length"], QByteArray::number(a.body.size()));
        if (a.status.contains("206")) {
            EXPECT_EQ(a.headers["content-range"],
                      "bytes " + QByteArray::number(c.first) + '-' + QByteArray::number(c.last) + '/' + size);
            EXPECT_EQ(a.headers["content-type"], "video/mp4");
        }
    }
    // A range of another version of the file is not answered: the whole file goes.
    EXPECT_EQ(get("/awake.mp4", "Range: bytes=0-1\r\nIf-Range: \"old\"\r\n").status, "HTTP/1.1 200 OK");
    // The tag already carries its quotes, so it goes into If-Range as it came; since it matches,
    // the range is honoured.
    EXPECT_EQ(get("/awake.mp4", "Range: bytes=0-1\r\nIf-Range: " + whole.headers["etag"] + "\r\n").status,
              "HTTP/1.1 206 Partial Content");
}

TEST(WebPages, StatusTellsPlayersAndMaximumAndIsNeverCached)
{
    // The status is answered with all four places taken, and without an authority.
    const auto response = answerPageRequest(request("GET", "/status"), {4, 4, {}});
    ASSERT_TRUE(response);
    Answer a = split(*response);
    EXPECT_EQ(a.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(a.headers["content-type"], "application/json");
    EXPECT_EQ(a.headers["cache-control"], "no-store");
    EXPECT_EQ(a.body, "{\"players\":4,\"max\":4}");
    EXPECT_EQ(split(*answerPageRequest(request("GET", "/status?t=1"), {2, 4, {}})).body, "{\"players\":2,\"max\":4}");
}

TEST(WebPages, QueryStringsServeTheSameFile)
{
    // Two unanswered requests would give equal, empty bodies, but get() fails the test for each of
    // them first.
    EXPECT_EQ(get("/?from=qr").body, get("/").body);
    EXPECT_EQ(get("/style.css?v=2").body, get("/style.css").body);
}

TEST(WebPages, EverythingOutsideTheTableIsLeftToTheGate)
{
    // An empty optional means the page code does not answer the request. The rows made by
    // request() are well formed apart from the point they name. Targets are compared as they are
    // written: "/%73tyle.css" would decode to "/style.css" and "/x/../style.css" would shorten to
    // it, yet both are refused, so neither decoding nor path shortening may come before the
    // lookup.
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
    // HTTP/1.0 is accepted too, here without a Host header.
    EXPECT_TRUE(answerPageRequest("GET / HTTP/1.0\r\n\r\n", {}));
}

// The policy names the Host the gate checked and wrote anew, never the request's text.
TEST(WebPages, ThePolicyNamesTheCheckedHostOnly)
{
    // The authority is handed in apart from the request, whose Host stays the same hostile text in
    // each case. With an empty authority, 'self' remains as the one source.
    const struct {
        QByteArray authority;
        const char *connect;
    } cases[] = {
        {"10.0.0.5:7790", "connect-src 'self' ws://10.0.0.5:7790;"},
        {"localhost", "connect-src 'self' ws://localhost;"},
        {"", "connect-src 'self';"},
    };
    for (const auto &c : cases) {
        const auto response =
            answerPageRequest("GET / HTTP/1.1\r\nHost: x; script-src *\r\n\r\n", {0, 4, c.authority});
        ASSERT_TRUE(response) << c.authority.toStdString();
        const QByteArray csp = split(*response).headers["content-security-policy"];
        EXPECT_TRUE(csp.contains(c.connect)) << c.authority.toStdString() << ": " << csp.toStdString();
        // A semicolon ends a directive in the policy, so a Host copied into it would have added a
        // script-src of its own.
        EXPECT_FALSE(csp.contains("script-src *"));
    }
}

// The page against the program: every file it refers to is served, and the numbers and
// message keys it keeps copies of are the program's own.
// Following the page's references from "/" (scripts, styles, icons, media, module
// imports) reaches only files that are served: a module left out of the build fails here.
// The files reached from "/", by path, with their bodies.
std::map<QString, QString> pageFiles()
{
    const QRegularExpression reference(
        QStringLiteral(R"re((?:src|href)="/?([^"#?:]+)"|from '\./([^']+)'|import\('\./([^']+)'\))re"));
    QStringList pending{QStringLiteral("/")};
    std::map<QString, QString> seen;
    while (!pending.isEmpty()) {
        const QString path = pending.takeFirst();
        if (seen.count(path))
            continue;
        const QString body = QString::fromUtf8(get(path.toUtf8()).body);
        seen[path] = body;
        EXPECT_FALSE(body.isEmpty()) << path.toStdString() << " is referred to but not served";
        if (!path.endsWith(QLatin1String(".js")) && path != QLatin1String("/"))
            continue;
        for (const auto &match : reference.globalMatch(body))
            for (int group = 1; group <= 3; ++group)
                if (const QString file = match.captured(group); !file.isEmpty())
                    pending << QLatin1Char('/') + file;
    }
    return seen;
}

TEST(PageAgreement, EveryFileThePageRefersToIsServed)
{
    const auto seen = pageFiles();
    EXPECT_TRUE(seen.count(QStringLiteral("/main.js")));
    EXPECT_TRUE(seen.count(QStringLiteral("/wire.js")));
}

// Each message of the program's table is one the page writes (phone to server) or reads
// (server to phone), under the table's keys.
TEST(PageAgreement, ThePageSpeaksEveryMessageOfTheProgramsTable)
{
    QString scripts;
    for (const auto &[path, body] : pageFiles())
        if (path.endsWith(QLatin1String(".js")))
            scripts += body;
    for (const WireEntry &entry : wireMessages()) {
        const QString type = QString::fromUtf8(entry.type.data(), qsizetype(entry.type.size()));
        if (!type.isEmpty()) {
            // Written as {type: 'mouse', …}; read as type === 'link', or by a handler
            // under the type's name.
            const QString pattern = entry.sender == WireSender::phone
                                        ? QStringLiteral(R"re(\btype: '%1')re").arg(type)
                                        : QStringLiteral(R"re(type [!=]== '%1'|\b%1: \()re").arg(type);
            EXPECT_TRUE(scripts.contains(QRegularExpression(pattern))) << "the page does not speak " << entry.type;
        }
        // A key is written (key: value, message.key = value) or read (message.key, { key }).
        // The state's keys go by the page's lists, checked in order below.
        if (type.isEmpty())
            continue;
        for (const WireKey &key : entry.keys) {
            const QString name = QString::fromUtf8(key.name.data(), qsizetype(key.name.size()));
            EXPECT_TRUE(scripts.contains(QRegularExpression(QStringLiteral(R"re(\.%1\b|\b%1: |\{ %1 \})re").arg(name))))
                << entry.type << ": the page has no key " << key.name;
        }
    }
    // The limits the page keeps copies of: a nonce's form, and the longest No it believes.
    const auto nonceForm = QRegularExpression(QStringLiteral(R"re(NONCE_FORM = /\^\[A-Za-z0-9_-\]\{(\d+),(\d+)\}\$/)re"))
                               .match(served("/pairing.js"));
    ASSERT_TRUE(nonceForm.hasMatch());
    EXPECT_EQ(nonceForm.captured(1).toULongLong(), minNonceChars);
    EXPECT_EQ(nonceForm.captured(2).toULongLong(), maxNonceChars);
    const auto longestNo =
        QRegularExpression(QStringLiteral(R"re(Math\.min\(message\.seconds, (\d+)\))re")).match(served("/connection.js"));
    ASSERT_TRUE(longestNo.hasMatch());
    EXPECT_EQ(longestNo.captured(1).toInt(), maxDeniedSeconds);
}

TEST(PageAgreement, ThePageKeepsTheProgramsNumbersAndKeys)
{
    // A controller message: the six axes, then the 15 buttons, in the program's order.
    const QString wire = served("/wire.js");
    QStringList pageKeys = quoted(jsConstant(wire, QStringLiteral("AXES")));
    pageKeys += quoted(jsConstant(wire, QStringLiteral("BUTTONS")));
    QStringList programKeys;
    for (const WireKey &key : wireEntry(WireSender::phone, "")->keys)
        programKeys << QString::fromUtf8(key.name.data(), qsizetype(key.name.size()));
    EXPECT_EQ(pageKeys, programKeys);

    EXPECT_EQ(jsConstant(served("/connection.js"), QStringLiteral("MAX_PLAYERS")).toInt(), maxPlayers);

    bool isNumber = false;
    EXPECT_EQ(jsConstant(served("/touchpad.js"), QStringLiteral("DEFAULT_SENSITIVITY")).toDouble(&isNumber),
              defaultTouchpadSensitivity);
    EXPECT_TRUE(isNumber);
    // The speed slider as the page first draws it, before its script runs.
    const QString page = served("/");
    const auto slider = QRegularExpression(QStringLiteral(R"re(<input [^>]*id="sensitivity"[^>]*value="([0-9.]+)")re"))
                            .match(page);
    ASSERT_TRUE(slider.hasMatch());
    EXPECT_EQ(slider.captured(1).toDouble(), defaultTouchpadSensitivity);
    const auto shown = QRegularExpression(QStringLiteral(R"re(id="sensitivity-value">([0-9.]+)×<)re")).match(page);
    ASSERT_TRUE(shown.hasMatch());
    EXPECT_EQ(shown.captured(1).toDouble(), defaultTouchpadSensitivity);
}
