#pragma once
// Reference receivers for the load tool: what receiving a phone's bytes costs on this
// machine before any of our own work. A child process takes the phones' connections on
// loopback and does nothing but read and stamp the steady clock. No parsing at all: the
// load tool knows where each message ends in the byte stream and matches it to the
// read that completed it.
//
// Three kinds, each a step closer to the program's own receiving path:
// - threadPerConnection (the floor): one plain blocking recv thread per phone;
// - oneThread: one thread polling the four sockets, a recv for each ready one (what one
//   thread instead of four costs);
// - qtEventLoop: a QCoreApplication event loop with a QTcpServer and buffered
//   QTcpSockets, readyRead -> read what is there (what Qt's loop and socket cost);
// - qtEventLoopTraced: the same, and after the stamp the two appends to trace files that
//   the program's stand-in bus and SendInput make for each message (what the trace
//   costs, which a real machine's path does not have).
//
// Start it before anything else in main (it forks, which must happen while the
// process has a single thread, and before the process has a QCoreApplication). Linux only.
#include <array>
#include <atomic>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace corvane::bench {

class FloorReceiver {
public:
    static constexpr int connections = 4;

    enum class Kind { threadPerConnection, oneThread, qtEventLoop, qtEventLoopTraced };

    struct Recv {
        std::uint64_t totalBytes; // bytes on this connection so far, this read included
        std::int64_t tNs;         // steady clock after the read returned
    };

    explicit FloorReceiver(Kind kind = Kind::threadPerConnection) : m_kind(kind) {}
    FloorReceiver(const FloorReceiver &) = delete;
    FloorReceiver &operator=(const FloorReceiver &) = delete;

    // Forks the receiving process; it accepts `connections` connections in order.
    // Returns false (and does nothing) when the socket or the fork fails.
    bool start();
    Kind kind() const { return m_kind; }
    std::uint16_t port() const { return m_port; }
    pid_t pid() const { return m_pid; }

    // Bytes received so far on connection i (read while the load runs).
    std::uint64_t receivedBytes(int i) const;
    // Waits for the child to end (after the senders closed their connections), then
    // returns each connection's reads in order.
    std::array<std::vector<Recv>, connections> finish();

    ~FloorReceiver();

private:
    struct Shared;
    Kind m_kind;
    Shared *m_shared = nullptr;
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
};

} // namespace corvane::bench
