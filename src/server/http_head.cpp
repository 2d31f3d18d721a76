#include "http_head.h"

#include <QList>

namespace corvane {

namespace {
bool headerHasToken(const QByteArray &value, const QByteArray &token)
{
    for (const QByteArray &part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

RequestHead classifyRequestHead(const QByteArray &received)
{
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0 || end + 4 > maxRequestHead)
        return received.size() >= maxRequestHead || end >= 0 ? RequestHead::tooLarge
                                                              : RequestHead::incomplete;
    const QList<QByteArray> lines = received.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine[0] != "GET" || !requestLine[2].startsWith("HTTP/1.1"))
        return RequestHead::notUpgrade;
    bool upgrade = false;
    bool connection = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "upgrade")
            upgrade = upgrade || headerHasToken(value, "websocket");
        else if (name == "connection")
            connection = connection || headerHasToken(value, "upgrade");
    }
    return upgrade && connection ? RequestHead::upgrade : RequestHead::notUpgrade;
}

QByteArray emptyResponse(int status)
{
    const char *reason = status == 400 ? "Bad Request" : status == 503 ? "Service Unavailable" : "Error";
    return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reason
           + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace corvane
