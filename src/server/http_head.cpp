#include "http_head.h"

#include <QCryptographicHash>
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

// A line feed without its carriage return; such a head never gets its CR LF CR LF end.
bool hasBareLineFeed(const QByteArray &bytes)
{
    for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1))
        if (i == 0 || bytes[i - 1] != '\r')
            return true;
    return false;
}

bool isHandshakeKey(const QByteArray &value)
{
    const auto decoded = QByteArray::fromBase64Encoding(value, QByteArray::AbortOnBase64DecodingErrors);
    return value.size() == 24 && decoded && decoded.decoded.size() == 16;
}
} // namespace

RequestHead classifyRequestHead(const QByteArray &received)
{
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (hasBareLineFeed(end >= 0 ? received.left(end) : received))
        return RequestHead::malformed;
    if (end < 0 || end + 4 > maxRequestHead)
        return received.size() >= maxRequestHead || end >= 0 ? RequestHead::tooLarge
                                                              : RequestHead::incomplete;
    const QList<QByteArray> lines = received.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine[0] != "GET" || !requestLine[2].startsWith("HTTP/1.1"))
        return RequestHead::notUpgrade;
    bool upgrade = false;
    bool connection = false;
    bool host = false;
    bool version = false;
    bool key = false;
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
        else if (name == "host")
            host = true;
        else if (name == "sec-websocket-version")
            version = value == "13";
        else if (name == "sec-websocket-key")
            key = isHandshakeKey(value);
    }
    if (!upgrade || !connection)
        return RequestHead::notUpgrade;
    return host && version && key ? RequestHead::upgrade : RequestHead::badUpgrade;
}

QByteArray handshakeAnswer(const QByteArray &head)
{
    QByteArray key;
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("sec-websocket-key", Qt::CaseInsensitive) == 0)
            key = line.mid(colon + 1).trimmed();
    }
    // RFC 6455, 4.2.2: the key with this fixed GUID, hashed, proves the server read it.
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: "
           + accept + "\r\n\r\n";
}

QByteArray emptyResponse(int status)
{
    const char *reason = status == 400 ? "Bad Request" : status == 503 ? "Service Unavailable" : "Error";
    return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reason
           + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace corvane
