#include "sim_uinput.h"

#include "sim_trace.h"

#include <linux/input.h>
#include <linux/uinput.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace corvane::sim {

namespace {

// Device numbers are unique in the process, so the lines of several devices (pads,
// keyboard, mouse) can be told apart in one trace.
std::atomic<int> g_nextDevice{1};

std::string numberList(const std::vector<int> &values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        out += std::to_string(values[i]);
    }
    out.push_back(']');
    return out;
}

struct Pending {
    std::vector<int> types;
    std::vector<int> keys;
    std::vector<int> relative;
    std::vector<std::vector<int>> axes; // code, min, max, fuzz, flat
    uinput_setup identity{};
    bool hasIdentity = false;
    int device = 0; // once created
};

// Environment knob CORVANE_SIM_UINPUT: "missing" (no /dev/uinput), "denied" (no
// permission), "broken" (devices are created, every write fails as after removal).
class SimulatedUinput final : public uinput::UinputSystem {
public:
    int open() override
    {
        const std::string mode = environment("CORVANE_SIM_UINPUT");
        if (mode == "missing")
            return -ENOENT;
        if (mode == "denied")
            return -EACCES;
        const int fd = m_nextFd++;
        m_open[fd] = Pending{};
        return fd;
    }

    int control(int fd, unsigned long request, int value) override
    {
        const auto it = m_open.find(fd);
        if (it == m_open.end())
            return -EBADF;
        Pending &p = it->second;
        switch (request) {
        case UI_SET_EVBIT: p.types.push_back(value); return 0;
        case UI_SET_KEYBIT: p.keys.push_back(value); return 0;
        case UI_SET_RELBIT: p.relative.push_back(value); return 0;
        case UI_SET_ABSBIT: return 0;
        case UI_DEV_CREATE: return create(p);
        case UI_DEV_DESTROY:
            if (p.device == 0)
                return -EINVAL;
            TraceLine("uinput_destroy").number("device", static_cast<std::uint64_t>(p.device)).write();
            p.device = 0;
            return 0;
        default: return -EINVAL;
        }
    }

    int control(int fd, unsigned long request, const void *record) override
    {
        const auto it = m_open.find(fd);
        if (it == m_open.end())
            return -EBADF;
        Pending &p = it->second;
        if (request == UI_DEV_SETUP) {
            std::memcpy(&p.identity, record, sizeof p.identity);
            p.hasIdentity = true;
            return 0;
        }
        if (request == UI_ABS_SETUP) {
            uinput_abs_setup abs;
            std::memcpy(&abs, record, sizeof abs);
            p.axes.push_back({abs.code, abs.absinfo.minimum, abs.absinfo.maximum, abs.absinfo.fuzz, abs.absinfo.flat});
            return 0;
        }
        return -EINVAL;
    }

    long write(int fd, const void *data, std::size_t size) override
    {
        const auto it = m_open.find(fd);
        if (it == m_open.end())
            return -EBADF;
        if (it->second.device == 0 || size % sizeof(input_event) != 0)
            return -EINVAL;
        if (environment("CORVANE_SIM_UINPUT") == "broken")
            return -ENODEV;
        std::string events = "[";
        const auto *records = static_cast<const input_event *>(data);
        for (std::size_t i = 0; i < size / sizeof(input_event); ++i) {
            if (i > 0)
                events.push_back(',');
            events += numberList({records[i].type, records[i].code, records[i].value});
        }
        events.push_back(']');
        TraceLine("uinput_write")
            .number("device", static_cast<std::uint64_t>(it->second.device))
            .json("events", events)
            .write();
        return static_cast<long>(size);
    }

    void close(int fd) override { m_open.erase(fd); }

    std::string path() const override { return "/dev/uinput"; }

private:
    int create(Pending &p)
    {
        if (!p.hasIdentity || p.device != 0)
            return -EINVAL;
        p.device = g_nextDevice++;
        const uinput_setup &id = p.identity;
        std::string axes = "[";
        for (std::size_t i = 0; i < p.axes.size(); ++i) {
            if (i > 0)
                axes.push_back(',');
            axes += numberList(p.axes[i]);
        }
        axes.push_back(']');
        const std::string name(id.name, strnlen(id.name, sizeof id.name));
        TraceLine("uinput_create")
            .number("device", static_cast<std::uint64_t>(p.device))
            .text("name", name)
            .number("bus", id.id.bustype)
            .number("vendor", id.id.vendor)
            .number("product", id.id.product)
            .number("version", id.id.version)
            .json("types", numberList(p.types))
            .json("keys", numberList(p.keys))
            .json("abs", axes)
            .json("rel", numberList(p.relative))
            .write();
        return 0;
    }

    int m_nextFd = 1000;
    std::map<int, Pending> m_open;
};

} // namespace

std::shared_ptr<uinput::UinputSystem> simulatedUinput()
{
    return std::make_shared<SimulatedUinput>();
}

} // namespace corvane::sim
