/*
 * Forks a child that accepts four loopback connections and, on one blocking thread each, records a
 * running byte total and a steady clock time after recv returns data. The records go into an
 * anonymous mapping shared with the parent, which can read the totals while the load runs and
 * copies the records out once the child has exited. start() comes first, then the senders connect
 * and close, and finish() waits for the child to see those closes and end.
 */
#include "floor_receiver.h"

#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corvane::bench {

namespace {
// Records per connection: far beyond what a run sends (one record per recv, and a recv
// takes one or more whole messages). Only the pages used are ever touched.
constexpr std::size_t maxRecvs = std::size_t(1) << 21;

std::int64_t nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Shared between the load tool and the receiving child (an anonymous shared mapping
// made before the fork).
struct FloorReceiver::Shared {
    std::array<std::atomic<std::uint64_t>, connections> bytes;
    std::array<std::atomic<std::uint64_t>, connections> count;
    Recv recvs[connections][maxRecvs];
};

bool FloorReceiver::start()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    // Port 0 lets bind pick a free port, which getsockname then writes back into address for
    // m_port. Listening before the fork lets senders connect as soon as start() returns, even if
    // the child has not reached accept.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, connections) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(listener);
        return false;
    }
    void *memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        ::close(listener);
        return false;
    }
    m_shared = static_cast<Shared *>(memory);
    m_port = ntohs(address.sin_port);
    m_pid = ::fork();
    if (m_pid < 0) {
        ::close(listener);
        return false;
    }
    if (m_pid > 0) {
        ::close(listener);
        return true;
    }

    // The receiving child ends with the tool, however the tool ends (--help exits early).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no signal will come; being reparented to
    // process 1 shows that case.
    if (::getppid() == 1)
        ::_exit(0);
    // Accept in order, one blocking reader per connection.
    Shared &shared = *m_shared;
    std::array<std::thread, connections> readers;
    for (int i = 0; i < connections; ++i) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            ::_exit(1);
        readers[std::size_t(i)] = std::thread([&shared, fd, i] {
            static thread_local char buffer[1 << 16];
            std::uint64_t total = 0;
            std::uint64_t n = 0;
            for (;;) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                const std::int64_t t = nowNs();
                total += std::uint64_t(got);
                // Once the array is full, n stays at maxRecvs, so finish() never copies past the
                // end, while total keeps counting. Recvs of 100 and 50 bytes give records of 100
                // and 150.
                if (n < maxRecvs)
                    shared.recvs[i][n++] = {total, t};
                // The release store comes after the record is written, so a reader that acquires a
                // count of n sees n complete records.
                shared.count[std::size_t(i)].store(n, std::memory_order_release);
                shared.bytes[std::size_t(i)].store(total, std::memory_order_release);
            }
            ::close(fd);
        });
    }
    for (std::thread &reader : readers)
        reader.join();
    ::_exit(0);
}

std::uint64_t FloorReceiver::receivedBytes(int i) const
{
    return m_shared ? m_shared->bytes[std::size_t(i)].load(std::memory_order_acquire) : 0;
}

std::array<std::vector<FloorReceiver::Recv>, FloorReceiver::connections> FloorReceiver::finish()
{
    std::array<std::vector<Recv>, connections> out;
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // Forgetting the reaped pid keeps the destructor from signalling it and a second finish()
        // from waiting again.
        m_pid = -1;
    }
    if (!m_shared)
        return out;
    for (int i = 0; i < connections; ++i) {
        const std::uint64_t n = m_shared->count[std::size_t(i)].load(std::memory_order_acquire);
        out[std::size_t(i)].assign(m_shared->recvs[i], m_shared->recvs[i] + n);
    }
    return out;
}

FloorReceiver::~FloorReceiver()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_shared)
        ::munmap(m_shared, sizeof(Shared));
}

} // namespace corvane::bench
