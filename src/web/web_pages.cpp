#include "web_pages.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <map>
#include <vector>

namespace corvane {

namespace {

struct PageFile {
    QByteArray path;  // exactly as requested; nothing else is looked up
    QString resource; // embedded, never the file system
    QByteArray type;
};

QByteArray contentTypeOf(const QString &name)
{
    static const std::map<QString, QByteArray> types{
        {QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("css"), "text/css; charset=utf-8"},
        {QStringLiteral("js"), "text/javascript; charset=utf-8"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("mp4"), "video/mp4"},
        {QStringLiteral("webm"), "video/webm"},
    };
    const auto found = types.find(QFileInfo(name).suffix());
    return found == types.end() ? QByteArray() : found->second;
}

// The whole of what is served: the files src/web/CMakeLists.txt embeds under :/web
// (the page itself at "/"), listed once at first use. A request path is compared with
// these as it stands: no decoding, no normalising, so no request can reach anything else.
const std::vector<PageFile> &pageFiles()
{
    static const std::vector<PageFile> files = [] {
        std::vector<PageFile> found;
        QDirIterator entries(QStringLiteral(":/web"), QDir::Files);
        while (entries.hasNext()) {
            const QString resource = entries.next();
            const QString name = entries.fileName();
            const QByteArray type = contentTypeOf(name);
            if (type.isEmpty())
                continue; // not a kind of file the page is made of
            const QByteArray path = name == QLatin1String("index.html") ? QByteArray("/") : '/' + name.toUtf8();
            found.push_back({path, resource, type});
        }
        return found;
    }();
    return files;
}

constexpr const char *statusPath = "/status";

struct Loaded {
    QByteArray body;
    QByteArray etag;
};

// Each file is read from the resources once; its tag is a hash of its bytes, so a new
// build with a changed page is fetched again and an unchanged one is not.
const Loaded &loaded(const PageFile &file)
{
    static std::map<const PageFile *, Loaded> cache;
    auto found = cache.find(&file);
    if (found == cache.end()) {
        QFile in(file.resource);
        Loaded entry;
        if (in.open(QIODevice::ReadOnly))
            entry.body = in.readAll();
        entry.etag = '"' + QCryptographicHash::hash(entry.body, QCryptographicHash::Sha256).toHex().left(20) + '"';
        found = cache.emplace(&file, std::move(entry)).first;
    }
    return found->second;
}

struct Request {
    QByteArray method;
    QByteArray target;
    QList<QByteArray> ifNoneMatch;
    QByteArray range;
    QByteArray ifRange;
    bool upgrade = false;
    bool body = false;
};

std::optional<Request> parseHead(const QByteArray &head)
{
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = head.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().chopped(lines.first().endsWith('\r') ? 1 : 0).split(' ');
    if (requestLine.size() != 3 || (requestLine[2] != "HTTP/1.1" && requestLine[2] != "HTTP/1.0"))
        return std::nullopt;
    Request request{requestLine[0], requestLine[1], {}, {}, {}, false, false};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return std::nullopt; // not a header line: not a request we answer
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "if-none-match")
            for (const QByteArray &tag : value.split(','))
                request.ifNoneMatch.push_back(tag.trimmed());
        else if (name == "range")
            request.range = value;
        else if (name == "if-range")
            request.ifRange = value;
        else if (name == "upgrade")
            request.upgrade = true;
        else if (name == "transfer-encoding" || (name == "content-length" && value != "0"))
            request.body = true;
    }
    return request;
}

// 'self' covers the WebSocket back to the page's own host:port in current engines
// (CSP Level 3); older Safari does not match ws: by 'self', so that exact origin is
// named as well. The authority comes from the gate, which checked it and wrote it anew:
// nothing of the request's own text reaches the policy.
QByteArray contentSecurityPolicy(const QByteArray &authority, bool secure)
{
    QByteArray connect = "'self'";
    if (!authority.isEmpty())
        connect += (secure ? " wss://" : " ws://") + authority;
    return "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; media-src 'self'; connect-src " + connect
           + "; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

// One byte range of a file of `size` bytes, as a media player asks for it ("bytes=0-1",
// "bytes=100-", "bytes=-500"; Safari plays no video from a server that cannot answer
// these). Anything else (several ranges, another unit, nonsense) is not a range we
// answer: the whole file goes, as HTTP allows.
struct ByteRange {
    qsizetype first = 0;
    qsizetype last = 0;
    bool satisfiable = true;
};

std::optional<ByteRange> parseRange(const QByteArray &header, qsizetype size)
{
    if (!header.startsWith("bytes="))
        return std::nullopt;
    const QByteArray bounds = header.mid(6).trimmed();
    const qsizetype dash = bounds.indexOf('-');
    if (dash < 0 || bounds.indexOf(',') >= 0)
        return std::nullopt;
    const QByteArray from = bounds.left(dash).trimmed();
    const QByteArray to = bounds.mid(dash + 1).trimmed();
    const auto number = [](const QByteArray &digits, qsizetype &out) {
        if (digits.isEmpty() || digits.size() > 15)
            return false;
        for (const char c : digits)
            if (c < '0' || c > '9')
                return false;
        out = digits.toLongLong();
        return true;
    };
    ByteRange range;
    if (from.isEmpty()) { // the last n bytes
        qsizetype suffix = 0;
        if (!number(to, suffix))
            return std::nullopt;
        if (suffix == 0 || size == 0)
            return ByteRange{0, 0, false};
        range.first = std::max<qsizetype>(0, size - suffix);
        range.last = size - 1;
        return range;
    }
    if (!number(from, range.first))
        return std::nullopt;
    range.last = size - 1;
    if (!to.isEmpty()) {
        if (!number(to, range.last) || range.last < range.first)
            return std::nullopt;
        range.last = std::min(range.last, size - 1);
    }
    range.satisfiable = range.first < size;
    return range;
}

QByteArray response(const char *status, const QList<QByteArray> &headers, const QByteArray &body, bool withBody)
{
    QByteArray out = QByteArray("HTTP/1.1 ") + status + "\r\n";
    for (const QByteArray &header : headers)
        out += header + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (withBody)
        out += body;
    return out;
}

} // namespace

bool isStatusRequest(const QByteArray &requestHead)
{
    const std::optional<Request> request = parseHead(requestHead);
    if (!request || request->upgrade || (request->method != "GET" && request->method != "HEAD"))
        return false;
    const qsizetype query = request->target.indexOf('?');
    return (query < 0 ? request->target : request->target.left(query)) == statusPath;
}

std::optional<QByteArray> answerPageRequest(const QByteArray &requestHead, const PageRequestContext &context)
{
    const std::optional<Request> request = parseHead(requestHead);
    if (!request || request->upgrade || request->body)
        return std::nullopt;
    const bool get = request->method == "GET";
    if (!get && request->method != "HEAD")
        return std::nullopt;
    // A query string does not change what is served (scanners and shortcuts add them).
    const qsizetype query = request->target.indexOf('?');
    const QByteArray path = query < 0 ? request->target : request->target.left(query);

    const QList<QByteArray> common{
        "X-Content-Type-Options: nosniff",
        "Referrer-Policy: no-referrer",
    };

    if (path == statusPath) {
        const QByteArray body = "{\"players\":" + QByteArray::number(context.players)
                                + ",\"max\":" + QByteArray::number(context.maxPlayers) + "}";
        return response("200 OK",
                        QList<QByteArray>{"Content-Type: application/json",
                                          "Content-Length: " + QByteArray::number(body.size()),
                                          "Cache-Control: no-store"}
                            + common,
                        body, get);
    }

    for (const PageFile &file : pageFiles()) {
        if (path != file.path)
            continue;
        const Loaded &entry = loaded(file);
        if (entry.body.isEmpty())
            return std::nullopt;
        const QList<QByteArray> caching{"Cache-Control: no-cache", "ETag: " + entry.etag, "Accept-Ranges: bytes"};
        const QByteArray csp = "Content-Security-Policy: " + contentSecurityPolicy(context.authority, context.secure);
        if (request->ifNoneMatch.contains(entry.etag) || request->ifNoneMatch.contains("*"))
            return response("304 Not Modified", caching + common + QList<QByteArray>{csp}, {}, false);
        const QByteArray type = QByteArray("Content-Type: ") + file.type;
        const qsizetype size = entry.body.size();
        // A range is answered only for this very version of the file.
        const bool rangeApplies = !request->range.isEmpty() && (request->ifRange.isEmpty() || request->ifRange == entry.etag);
        if (const auto range = rangeApplies ? parseRange(request->range, size) : std::nullopt) {
            if (!range->satisfiable)
                return response("416 Range Not Satisfiable",
                                QList<QByteArray>{"Content-Range: bytes */" + QByteArray::number(size), "Content-Length: 0"}
                                    + caching + common,
                                {}, false);
            const QByteArray part = entry.body.mid(range->first, range->last - range->first + 1);
            return response("206 Partial Content",
                            QList<QByteArray>{type, "Content-Length: " + QByteArray::number(part.size()),
                                              "Content-Range: bytes " + QByteArray::number(range->first) + '-'
                                                  + QByteArray::number(range->last) + '/' + QByteArray::number(size)}
                                + caching + common + QList<QByteArray>{csp},
                            part, get);
        }
        return response("200 OK",
                        QList<QByteArray>{type, "Content-Length: " + QByteArray::number(size)} + caching + common
                            + QList<QByteArray>{csp},
                        entry.body, get);
    }
    return std::nullopt;
}

} // namespace corvane
