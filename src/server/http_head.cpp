/*
 * Decides from raw bytes what becomes of a request. HeadScanner gathers pieces up to the blank
 * line and stops at bare line feeds and oversized heads; vetRequestHead() counts on that, takes
 * the finished head apart and returns a verdict. handshakeAnswer() checks nothing again, so it
 * needs a head already judged an upgrade, and emptyResponse() turns a refusal's status into bytes.
 * Only the scanner keeps state; the other functions work on their arguments alone.
 */
#include "http_head.h"

#include <QCryptographicHash>
#include <QList>

#include <optional>

namespace corvane {

namespace {
// Compares whole list items: "keep-alive, Upgrade" holds the token "upgrade", while "upgrade-now"
// does not.
bool headerHasToken(const QByteArray &value, const QByteArray &token)
{
    for (const QByteArray &part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Sixteen bytes take 24 base64 characters, padding included. Both sizes are checked because 24
// characters can also carry 17 or 18 bytes, and 16 bytes can come unpadded in 22. Decoding must be
// strict, since by default Qt skips illegal characters.
bool isHandshakeKey(const QByteArray &value)
{
    const auto decoded = QByteArray::fromBase64Encoding(value, QByteArray::AbortOnBase64DecodingErrors);
    return value.size() == 24 && decoded && decoded.decoded.size() == 16;
}

// Stricter than toInt(), which also takes a sign.
bool allDigits(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Four decimal parts of 0–255 and nothing else ("127.1" and "0x7f.0.0.1" are names here).
std::optional<QHostAddress> dottedQuad(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4)
        return std::nullopt;
    // The length is tested before toInt(): a number too large for int converts to 0 and would pass
    // as a valid part.
    for (const QByteArray &part : parts)
        if (!allDigits(part) || part.size() > 3 || part.toInt() > 255)
            return std::nullopt;
    return QHostAddress(QString::fromLatin1(text));
}

// host[:port] of an IP literal of this PC or localhost, written anew; nothing otherwise.
std::optional<QByteArray> checkedAuthority(const QByteArray &host, const OwnAddressCheck &isOwnAddress, quint16 boundPort)
{
    QByteArray name;
    QByteArray port;
    std::optional<QHostAddress> address;
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        if (close < 0)
            return std::nullopt;
        // For "[::1]:7777" the closing bracket is at 4, the address is "::1" and the port part
        // ":7777". An IPv4 address in brackets is refused.
        const QHostAddress v6(QString::fromLatin1(host.mid(1, close - 1)));
        if (v6.protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
        address = v6;
        name = '[' + v6.toString().toLatin1() + ']';
        port = host.mid(close + 1);
    } else {
        // The port part keeps its colon, so a lone trailing colon is told apart from no port and
        // refused below. An IPv6 address without brackets ends up with a host part that is no
        // dotted quad.
        const qsizetype colon = host.indexOf(':');
        const QByteArray hostPart = colon < 0 ? host : host.left(colon);
        port = colon < 0 ? QByteArray() : host.mid(colon);
        if (hostPart.compare("localhost", Qt::CaseInsensitive) == 0) {
            name = "localhost";
        } else {
            address = dottedQuad(hostPart);
            if (!address)
                return std::nullopt;
            // Written from the parsed address, so the text returned names the very address that is
            // checked below.
            name = address->toString().toLatin1();
        }
    }
    if (!port.isEmpty()) {
        const QByteArray digits = port.mid(1);
        // At most five digits keeps toInt() from overflowing. "07777" passes and is written back
        // as 7777.
        if (!port.startsWith(':') || !allDigits(digits) || digits.size() > 5 || digits.toInt() < 1 || digits.toInt() > 65535)
            return std::nullopt;
        // A port is the one listened on: behind a forward from another port the page's
        // own address and its Origin would not be the ones the gate checks.
        if (digits.toInt() != boundPort)
            return std::nullopt;
        name += ':' + QByteArray::number(digits.toInt());
    }
    // localhost has no address here and passes; loopback passes without asking. Without a check
    // function, no other address counts as this PC's.
    if (address && !address->isLoopback() && !(isOwnAddress && isOwnAddress(*address)))
        return std::nullopt;
    return name;
}

HeadVerdict refuse(int status) { return {HeadVerdict::Kind::refuse, status, {}, false}; }
} // namespace

// A final state sticks: bytes fed after it are not stored, so rest() holds only what arrived in
// the same piece as the end of the head.
HeadScanner::State HeadScanner::feed(QByteArrayView more)
{
    if (m_state != State::incomplete)
        return m_state;
    const qsizetype from = m_bytes.size();
    m_bytes.append(more);
    // The end may begin in the last three bytes seen before.
    const qsizetype end = m_bytes.indexOf("\r\n\r\n", std::max<qsizetype>(0, from - 3));
    // Line feeds are checked only up to the end of the head, because the frames behind it may hold
    // any byte. The search starts at the new bytes, but the CR before a line feed may be from an
    // earlier piece.
    const qsizetype limit = end >= 0 ? end : m_bytes.size();
    for (qsizetype i = m_bytes.indexOf('\n', from); i >= 0 && i < limit; i = m_bytes.indexOf('\n', i + 1))
        if (i == 0 || m_bytes[i - 1] != '\r')
            return m_state = State::malformed;
    if (end >= 0) {
        // Counts the blank line in: if "\r\n\r\n" starts at 31, the head is 35 bytes long. A head
        // of exactly maxRequestHead bytes is still accepted.
        m_end = end + 4;
        return m_state = m_end > maxRequestHead ? State::tooLarge : State::complete;
    }
    // With the limit reached and no end in sight, the head would be at least one byte too long.
    if (m_bytes.size() >= maxRequestHead)
        return m_state = State::tooLarge;
    return m_state;
}

HeadVerdict vetRequestHead(const QByteArray &head, const OwnAddressCheck &isOwnAddress, quint16 boundPort, bool secure)
{
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return refuse(400);
    // Lines end with CR LF (the scanner refused bare LFs); the last one's end went with
    // the blank line.
    QList<QByteArray> lines = head.left(end).split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    const QList<QByteArray> requestLine = lines.first().split(' ');
    // A doubled space yields an empty extra part, so it is refused too.
    if (requestLine.size() != 3)
        return refuse(400);
    const QByteArray &method = requestLine[0];
    const QByteArray &target = requestLine[1];
    const QByteArray &version = requestLine[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return refuse(400);

    // Host and Origin are counted because a repeated one must be refused, not settled by whichever
    // came last.
    int hosts = 0;
    int origins = 0;
    QByteArray host;
    QByteArray origin;
    bool upgrade = false;
    bool connection = false;
    QByteArray wsVersion;
    bool hasWsVersion = false;
    bool key = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return refuse(400);
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "host") {
            ++hosts;
            host = value;
        } else if (name == "origin") {
            ++origins;
            origin = value;
        } else if (name == "upgrade") {
            // Tokens may be spread over several headers of the same name, so one match is enough.
            upgrade = upgrade || headerHasToken(value, "websocket");
        } else if (name == "connection") {
            connection = connection || headerHasToken(value, "upgrade");
        } else if (name == "sec-websocket-version") {
            hasWsVersion = true;
            wsVersion = value;
        } else if (name == "sec-websocket-key") {
            // The last key decides, as in handshakeAnswer(), so the key checked is the key
            // answered.
            key = isHandshakeKey(value);
        }
    }

    HeadVerdict verdict{HeadVerdict::Kind::request, 0, {}, false};
    if (hosts > 1 || (hosts == 0 && version == "HTTP/1.1"))
        return refuse(400);
    if (hosts == 1) {
        const std::optional<QByteArray> authority = checkedAuthority(host, isOwnAddress, boundPort);
        if (!authority)
            return refuse(400);
        verdict.authority = *authority;
    }
    // With only one of the two headers, this is an ordinary request for the pages.
    if (!upgrade || !connection)
        return verdict;

    if (method != "GET" || version != "HTTP/1.1")
        return refuse(400);
    const qsizetype query = target.indexOf('?');
    if ((query < 0 ? target : target.left(query)) != "/")
        return refuse(404);
    // A missing version is a malformed handshake (400); only a version that is named but not 13
    // gets the 426 below.
    if (!hasWsVersion || !key)
        return refuse(400);
    if (wsVersion != "13")
        return refuse(426);
    if (origins > 1 || (origins == 1 && origin != (secure ? "https://" : "http://") + host))
        return refuse(403);
    verdict.kind = HeadVerdict::Kind::upgrade;
    verdict.origin = origins == 1;
    return verdict;
}

QByteArray handshakeAnswer(const QByteArray &head)
{
    QByteArray key;
    // Splitting at line feeds leaves a CR on the lines; trimmed() removes it from the value, or
    // the hash would not match the client's.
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
    // Stays the reason for a status not listed below.
    const char *reason = "Error";
    switch (status) {
    case 400: reason = "Bad Request"; break;
    case 403: reason = "Forbidden"; break;
    case 404: reason = "Not Found"; break;
    case 426: reason = "Upgrade Required"; break;
    case 429: reason = "Too Many Requests"; break;
    case 503: reason = "Service Unavailable"; break;
    }
    QByteArray response = QByteArray("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reason + "\r\n";
    if (status == 426)
        response += "Sec-WebSocket-Version: 13\r\nUpgrade: websocket\r\n";
    return response + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace corvane
