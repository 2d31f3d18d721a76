#include "client_frames.h"

#include <QRandomGenerator>
#include <QTcpSocket>

#include <cstdint>

namespace corvane::bench {

// The same bytes a phone's WebSocket puts on the wire for one message: a final frame,
// masked with a fresh key.
QByteArray clientFrame(char opcode, std::string_view text)
{
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    const std::size_t size = text.size();
    if (size < 126) {
        frame.append(char(0x80 | size));
    } else {
        frame.append(char(0x80 | 126));
        frame.append(char(size >> 8));
        frame.append(char(size & 0xff));
    }
    const std::uint32_t key = QRandomGenerator::global()->generate();
    const char mask[4] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
    frame.append(mask, 4);
    for (std::size_t i = 0; i < size; ++i)
        frame.append(char(text[i] ^ mask[i % 4]));
    return frame;
}

QByteArray clientTextFrame(const std::string &text) { return clientFrame(0x1, text); }

// Reads what the server sent a phone (player numbers, pings) and answers each ping as a
// phone's browser does: the server lets a phone go after some seconds without a frame,
// and a phone waits that long while the references take their turns.
void answerPings(QTcpSocket &socket, QByteArray &pending)
{
    pending += socket.readAll();
    for (;;) {
        if (pending.size() < 2)
            return;
        const char opcode = char(pending[0] & 0x0f);
        qsizetype length = pending[1] & 0x7f;
        qsizetype head = 2;
        if (length >= 126) {
            head = length == 126 ? 4 : 10;
            if (pending.size() < head)
                return;
            length = 0;
            for (qsizetype i = 2; i < head; ++i)
                length = length << 8 | qsizetype(quint8(pending[i]));
        }
        if (pending.size() < head + length)
            return;
        if (opcode == 0x9)
            socket.write(clientFrame(0xA, std::string_view(pending.constData() + head, std::size_t(length))));
        pending.remove(0, head + length);
    }
}

} // namespace corvane::bench
