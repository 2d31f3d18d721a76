/*
 * Sends masked WebSocket frames over one socket per phone to a receiver that does not parse them,
 * and works out from byte counts alone which messages arrived. Each send notes the stream offset
 * where its frame ends; poll compares those offsets with the live totals, and stopAndCollect with
 * the timestamped records. The FloorReceiver must already be started when start() runs here, since
 * its port is used to connect.
 */
#pragma once
// The phones' side of a reference receiver (floor_receiver.h).
#include "client_frames.h"
#include "floor_receiver.h"
#include "load_run.h"
#include "process_figures.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <cstdio>

namespace corvane::bench {

// A reference receiver: the same phones, rate and bytes into a receiver that only reads
// and stamps (floor_receiver.h).
class FloorTarget : public Receiver {
public:
    FloorTarget(corvane::bench::FloorReceiver &floor, const char *name) : m_floor(floor), m_name(name) {}
    const char *name() const override { return m_name; }

    bool start()
    {
        // One after the other: the receiver takes the connections in this order.
        for (QTcpSocket &s : m_sockets) {
            s.connectToHost(QHostAddress::LocalHost, m_floor.port());
            if (!s.waitForConnected(5000)) {
                std::fprintf(stderr, "corvane_ws_load: the %s receiver took no connection\n", m_name);
                return false;
            }
            s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        }
        return true;
    }
    void send(int phone, const std::string &text) override
    {
        const QByteArray frame = clientTextFrame(text);
        m_written[std::size_t(phone)] += std::uint64_t(frame.size());
        // The end offset is cumulative: frames of 78 and 79 bytes give 78 and 157.
        m_ends[std::size_t(phone)].push_back(m_written[std::size_t(phone)]);
        QTcpSocket &socket = m_sockets[std::size_t(phone)];
        socket.write(frame);
        socket.flush();
    }
    void poll(std::array<std::uint32_t, phones> &applied) override
    {
        for (int p = 0; p < phones; ++p) {
            const auto &ends = m_ends[std::size_t(p)];
            const std::uint64_t got = m_floor.receivedBytes(p);
            std::uint32_t &taken = m_taken[std::size_t(p)];
            // The count persists between polls, so each call resumes where the last stopped. With
            // ends 78 and 157 and got at 100, taken becomes 1, as the second frame is still
            // incomplete.
            while (taken < ends.size() && ends[taken] <= got)
                ++taken;
            applied[std::size_t(p)] = std::max(applied[std::size_t(p)], taken); // sequence numbers start at 1
        }
    }
    double cpuSeconds() const override { return processCpuSeconds(m_floor.pid()); }

    // Send -> the recv that completed the message.
    void stopAndCollect(Run &run)
    {
        for (QTcpSocket &s : m_sockets) {
            s.flush();
            s.disconnectFromHost();
        }
        // This blocks until the child exits, which needs the connections to end, hence the
        // disconnects first.
        const auto recvs = m_floor.finish();
        for (int p = 0; p < phones; ++p) {
            const auto &ends = m_ends[std::size_t(p)];
            const auto &got = recvs[std::size_t(p)];
            std::size_t r = 0;
            for (std::size_t m = 0; m < ends.size(); ++m) {
                // Both lists ascend, so r never moves back, and messages completed by one recv
                // share its time.
                while (r < got.size() && got[r].totalBytes < ends[m])
                    ++r;
                if (r == got.size())
                    break;
                // The key relies on each phone's messages being numbered from 1 in send order.
                run.add(p, run.sent.at({p, std::uint32_t(m + 1)}), got[r].tNs);
            }
        }
    }

private:
    corvane::bench::FloorReceiver &m_floor;
    const char *m_name;
    std::array<QTcpSocket, phones> m_sockets;
    std::array<std::uint64_t, phones> m_written{};
    std::array<std::vector<std::uint64_t>, phones> m_ends;
    std::array<std::uint32_t, phones> m_taken{};
};

} // namespace corvane::bench
