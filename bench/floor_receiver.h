#pragma once
// The floor for the load tool: the least any receiver of a phone's bytes can cost on
// this machine. A child process with one plain blocking socket per phone on loopback;
// each thread does nothing but recv and stamp the steady clock. No parsing at all: the
// load tool knows where each message ends in the byte stream and matches it to the
// recv that completed it.
//
// Start it before anything else in main (it forks, which must happen while the
// process has a single thread). Linux only.
#include <array>
#include <atomic>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace corvane::bench {

class FloorReceiver {
public:
    static constexpr int connections = 4;

    struct Recv {
        std::uint64_t totalBytes; // bytes on this connection so far, this recv included
        std::int64_t tNs;         // steady clock after the recv returned
    };

    // Forks the receiving process; it accepts `connections` connections in order.
    // Returns false (and does nothing) when the socket or the fork fails.
    bool start();
    std::uint16_t port() const { return m_port; }
    pid_t pid() const { return m_pid; }

    // Bytes received so far on connection i (read while the load runs).
    std::uint64_t receivedBytes(int i) const;
    // Waits for the child to end (after the senders closed their connections), then
    // returns each connection's recvs in order.
    std::array<std::vector<Recv>, connections> finish();

    ~FloorReceiver();

private:
    struct Shared;
    Shared *m_shared = nullptr;
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
};

} // namespace corvane::bench
