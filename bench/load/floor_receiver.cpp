#include "floor_receiver.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::bench {

namespace {
// Records per connection: far beyond what a run sends (one record per read, and a read
// takes one or more whole messages). Only the pages used are ever touched.
constexpr std::size_t maxRecvs = std::size_t(1) << 21;

// The program's read buffer for a phone's socket after the handshake, so that the Qt
// reference reads the way the program does.
constexpr qint64 qtReadBuffer = 128 * 1024;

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

namespace {

// One connection's recording in the child: a record for each read, stamped right after it.
class Recorder {
public:
    Recorder(std::array<std::atomic<std::uint64_t>, FloorReceiver::connections> &bytes,
             std::array<std::atomic<std::uint64_t>, FloorReceiver::connections> &count, FloorReceiver::Recv *recvs,
             int connection)
        : m_bytes(bytes[std::size_t(connection)]), m_count(count[std::size_t(connection)]), m_recvs(recvs)
    {
    }
    void took(std::size_t got)
    {
        const std::int64_t t = nowNs();
        m_total += got;
        if (m_n < maxRecvs)
            m_recvs[m_n++] = {m_total, t};
        m_count.store(m_n, std::memory_order_release);
        m_bytes.store(m_total, std::memory_order_release);
    }

private:
    std::atomic<std::uint64_t> &m_bytes;
    std::atomic<std::uint64_t> &m_count;
    FloorReceiver::Recv *m_recvs;
    std::uint64_t m_total = 0;
    std::size_t m_n = 0;
};

// One plain blocking reader per connection.
[[noreturn]] void receiveThreadPerConnection(int listener, std::array<Recorder, FloorReceiver::connections> &recorders)
{
    std::array<std::thread, FloorReceiver::connections> readers;
    for (int i = 0; i < FloorReceiver::connections; ++i) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            ::_exit(1);
        readers[std::size_t(i)] = std::thread([&recorder = recorders[std::size_t(i)], fd] {
            static thread_local char buffer[1 << 16];
            for (;;) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                recorder.took(std::size_t(got));
            }
            ::close(fd);
        });
    }
    for (std::thread &reader : readers)
        reader.join();
    ::_exit(0);
}

// One thread for all connections: poll, then a recv for each socket that is ready, in
// connection order, the way a single event loop serves them.
[[noreturn]] void receiveOneThread(int listener, std::array<Recorder, FloorReceiver::connections> &recorders)
{
    static char buffer[1 << 16];
    std::array<pollfd, FloorReceiver::connections> sockets{};
    for (pollfd &socket : sockets) {
        socket.fd = ::accept(listener, nullptr, nullptr);
        if (socket.fd < 0)
            ::_exit(1);
        socket.events = POLLIN;
    }
    for (int open = FloorReceiver::connections; open > 0;) {
        if (::poll(sockets.data(), sockets.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            ::_exit(1);
        }
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            pollfd &socket = sockets[i];
            if (socket.fd < 0 || socket.revents == 0)
                continue;
            const ssize_t got = ::recv(socket.fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                ::close(socket.fd);
                socket.fd = -1; // poll skips it from now on
                --open;
                continue;
            }
            recorders[i].took(std::size_t(got));
        }
    }
    ::_exit(0);
}

// Two files on a memory file system, unlinked at once, that take the lines the stand-in
// bus and SendInput append for each message: the same two appends (each stand-in keeps
// its own descriptor) of lines about as long.
class StandInTrace {
public:
    StandInTrace()
    {
        for (int &fd : m_fds) {
            char path[] = "/dev/shm/corvane_ws_load_trace-XXXXXX";
            fd = ::mkostemp(path, O_APPEND | O_CLOEXEC);
            if (fd >= 0)
                ::unlink(path);
        }
    }
    // The tool's messages are 78 or 79 bytes on the wire; a read may take several.
    void append(std::size_t bytesRead)
    {
        static constexpr char padLine[] = R"({"t_ns":33655570604587,"call":"vigem_target_x360_update","target":1,)"
                                          R"("report":"0000000000000000000000000000000000000000000000000000000000"})"
                                          "\n";
        static constexpr char keyLine[] = R"({"t_ns":33655570670853,"call":"SendInput","inputs":[{"type":"keyboard",)"
                                          R"("vk":32,"scan":57,"time":0,"flags":["keyup","scancode"]}],"result":1})"
                                          "\n";
        for (std::size_t m = std::max<std::size_t>(1, bytesRead / 78); m > 0; --m) {
            [[maybe_unused]] ssize_t written = ::write(m_fds[0], padLine, sizeof padLine - 1);
            written = ::write(m_fds[1], keyLine, sizeof keyLine - 1);
        }
    }

private:
    std::array<int, 2> m_fds{-1, -1};
};

// A Qt event loop with a QTcpServer and buffered QTcpSockets, set up as the program sets
// up a phone's socket; readyRead reads what is there into a kept buffer, as the program
// does, and stamps. No parsing. With `traced`, the stand-ins' trace appends follow the
// stamp, as they follow the stamped call in the program.
[[noreturn]] void receiveQtEventLoop(int listener, std::array<Recorder, FloorReceiver::connections> &recorders,
                                     bool traced)
{
    std::optional<StandInTrace> trace;
    if (traced)
        trace.emplace();
    static int argc = 1;
    static char name[] = "corvane_ws_load_qt_floor";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTcpServer server;
    if (!server.setSocketDescriptor(listener))
        ::_exit(1);
    int accepted = 0;
    int ended = 0;
    std::vector<char> buffer;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (server.hasPendingConnections()) {
            QTcpSocket *socket = server.nextPendingConnection();
            if (accepted == FloorReceiver::connections) {
                socket->abort();
                continue;
            }
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            socket->setReadBufferSize(qtReadBuffer);
            Recorder &recorder = recorders[std::size_t(accepted++)];
            auto take = [socket, &recorder, &buffer, &trace] {
                buffer.resize(std::size_t(std::max<qint64>(socket->bytesAvailable(), 0)));
                const qint64 got = socket->read(buffer.data(), qint64(buffer.size()));
                if (got <= 0)
                    return;
                recorder.took(std::size_t(got));
                if (trace)
                    trace->append(std::size_t(got));
            };
            QObject::connect(socket, &QTcpSocket::readyRead, socket, take);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [take, &ended, &app] {
                take();
                if (++ended == FloorReceiver::connections)
                    app.quit();
            });
        }
    });
    app.exec();
    ::_exit(0);
}

} // namespace

bool FloorReceiver::start()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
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
    if (::getppid() == 1)
        ::_exit(0);
    Shared &shared = *m_shared;
    std::array<Recorder, connections> recorders{Recorder(shared.bytes, shared.count, shared.recvs[0], 0),
                                                Recorder(shared.bytes, shared.count, shared.recvs[1], 1),
                                                Recorder(shared.bytes, shared.count, shared.recvs[2], 2),
                                                Recorder(shared.bytes, shared.count, shared.recvs[3], 3)};
    switch (m_kind) {
    case Kind::threadPerConnection:
        receiveThreadPerConnection(listener, recorders);
    case Kind::oneThread:
        receiveOneThread(listener, recorders);
    case Kind::qtEventLoop:
    case Kind::qtEventLoopTraced:
        receiveQtEventLoop(listener, recorders, m_kind == Kind::qtEventLoopTraced);
    }
    ::_exit(1);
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
