#pragma once
// What a phone's WebSocket puts on the wire, and what it answers: the load tool's phones
// write these bytes themselves, the same way to the program and to the references.
#include <QByteArray>

#include <string>
#include <string_view>

class QTcpSocket;

namespace corvane::bench {

// A final frame, masked with a fresh key.
QByteArray clientFrame(char opcode, std::string_view text);
QByteArray clientTextFrame(const std::string &text);
// Reads what the server sent a phone and answers each ping.
void answerPings(QTcpSocket &socket, QByteArray &pending);

} // namespace corvane::bench
