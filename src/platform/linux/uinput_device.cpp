#include "uinput_device.h"

#include <linux/input.h>
#include <linux/uinput.h>

#include <algorithm>
#include <cstring>

namespace corvane::uinput {

namespace {

// Runs the setup steps in order and remembers the first failure.
struct Setup {
    UinputSystem &system;
    int fd;
    std::string failure;

    void step(const char *what, int result)
    {
        if (failure.empty() && result < 0)
            failure = std::string(what) + ": " + errorText(-result);
    }
    void bit(unsigned long request, const char *what, int value)
    {
        if (failure.empty())
            step(what, system.control(fd, request, value));
    }
};

} // namespace

std::unique_ptr<UinputDevice> UinputDevice::create(std::shared_ptr<UinputSystem> system, const DeviceDescription &description,
                                                   std::string &error)
{
    const int fd = system->open();
    if (fd < 0) {
        error = "cannot open " + system->path() + ": " + errorText(-fd);
        return nullptr;
    }
    Setup setup{*system, fd, {}};
    if (!description.keys.empty())
        setup.bit(UI_SET_EVBIT, "UI_SET_EVBIT", EV_KEY);
    for (const std::uint16_t key : description.keys)
        setup.bit(UI_SET_KEYBIT, "UI_SET_KEYBIT", key);
    if (!description.relative.empty())
        setup.bit(UI_SET_EVBIT, "UI_SET_EVBIT", EV_REL);
    for (const std::uint16_t axis : description.relative)
        setup.bit(UI_SET_RELBIT, "UI_SET_RELBIT", axis);
    if (!description.axes.empty())
        setup.bit(UI_SET_EVBIT, "UI_SET_EVBIT", EV_ABS);
    for (const AbsAxis &axis : description.axes) {
        uinput_abs_setup abs;
        std::memset(&abs, 0, sizeof abs);
        abs.code = axis.code;
        abs.absinfo.minimum = axis.minimum;
        abs.absinfo.maximum = axis.maximum;
        abs.absinfo.fuzz = axis.fuzz;
        abs.absinfo.flat = axis.flat;
        if (setup.failure.empty())
            setup.step("UI_ABS_SETUP", system->control(fd, UI_ABS_SETUP, &abs));
    }
    uinput_setup identity;
    std::memset(&identity, 0, sizeof identity);
    identity.id.bustype = description.bus;
    identity.id.vendor = description.vendor;
    identity.id.product = description.product;
    identity.id.version = description.version;
    std::memcpy(identity.name, description.name.data(), std::min(description.name.size(), sizeof identity.name - 1));
    if (setup.failure.empty())
        setup.step("UI_DEV_SETUP", system->control(fd, UI_DEV_SETUP, &identity));
    setup.bit(UI_DEV_CREATE, "UI_DEV_CREATE", 0);
    if (!setup.failure.empty()) {
        system->close(fd);
        error = setup.failure;
        return nullptr;
    }
    return std::unique_ptr<UinputDevice>(new UinputDevice(std::move(system), fd));
}

UinputDevice::~UinputDevice()
{
    m_system->control(m_fd, UI_DEV_DESTROY, 0);
    m_system->close(m_fd);
}

bool UinputDevice::write(std::span<const Event> events, std::string &error)
{
    if (m_dead)
        return false;
    std::vector<input_event> records(events.size() + 1);
    std::memset(records.data(), 0, records.size() * sizeof(input_event));
    for (std::size_t i = 0; i < events.size(); ++i) {
        records[i].type = events[i].type;
        records[i].code = events[i].code;
        records[i].value = events[i].value;
    }
    records.back().type = EV_SYN;
    records.back().code = SYN_REPORT;
    const std::size_t size = records.size() * sizeof(input_event);
    const long written = m_system->write(m_fd, records.data(), size);
    if (written == static_cast<long>(size))
        return true;
    m_dead = true;
    error = written < 0 ? "write failed: " + errorText(static_cast<int>(-written))
                        : "write failed: only " + std::to_string(written) + " of " + std::to_string(size) + " bytes";
    return false;
}

} // namespace corvane::uinput
