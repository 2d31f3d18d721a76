/*
 * Turns a device description into a live uinput device and then carries traffic both ways on its
 * one descriptor. create() declares the capabilities, then the axis ranges and the identity, and
 * only then asks the kernel to create the device; the object it returns owns the descriptor until
 * its destructor. Afterwards write() injects batches of events, while serviceForceFeedback() reads
 * what games ask for and passes it to an EffectTable. Kernel calls go through UinputSystem, whose
 * negative results are errno values with the sign turned.
 */
#include "uinput_device.h"

#include <linux/input.h>
#include <linux/uinput.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corvane::uinput {

namespace {

// Runs the setup steps in order and remembers the first failure.
struct Setup {
    UinputSystem &system;
    int fd;
    std::string failure;

    // Only the first failure is kept, since the steps after it are skipped or would fail as a
    // consequence. A result of -13 is stored as the step's name followed by the text for errno 13.
    void step(const char *what, int result)
    {
        if (failure.empty() && result < 0)
            failure = std::string(what) + ": " + errorText(-result);
    }
    void bit(unsigned long request, const char *what, int value)
    {
        // After a failure the kernel is no longer called, which also keeps UI_DEV_CREATE from
        // running on a half-described device.
        if (failure.empty())
            step(what, system.control(fd, request, value));
    }
};

} // namespace

// The private constructor runs only when every step has succeeded, so an existing object stands
// for a created device. On failure error holds the reason, and openError is written only if the
// open itself failed.
std::unique_ptr<UinputDevice> UinputDevice::create(std::shared_ptr<UinputSystem> system, const DeviceDescription &description,
                                                   std::string &error, int *openError)
{
    const int fd = system->open();
    if (fd < 0) {
        error = "cannot open " + system->path() + ": " + errorText(-fd);
        if (openError)
            *openError = -fd;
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
    if (!description.forceFeedback.empty())
        setup.bit(UI_SET_EVBIT, "UI_SET_EVBIT", EV_FF);
    for (const std::uint16_t code : description.forceFeedback)
        setup.bit(UI_SET_FFBIT, "UI_SET_FFBIT", code);
    // There is no separate UI_SET_ABSBIT step, because UI_ABS_SETUP enables the axis as well as
    // setting its range.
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
    identity.ff_effects_max = description.forceFeedback.empty() ? 0 : description.effectSlots;
    // Copies at most one byte less than the field holds; the zeroed record supplies the
    // terminator. In the kernel's 80-byte field a longer name is cut to 79 bytes.
    std::memcpy(identity.name, description.name.data(), std::min(description.name.size(), sizeof identity.name - 1));
    if (setup.failure.empty())
        setup.step("UI_DEV_SETUP", system->control(fd, UI_DEV_SETUP, &identity));
    // Has to come last: the kernel fixes the capabilities and identity when it creates the device.
    setup.bit(UI_DEV_CREATE, "UI_DEV_CREATE", 0);
    if (!setup.failure.empty()) {
        // No UinputDevice owns the descriptor yet, so it is closed here.
        system->close(fd);
        error = setup.failure;
        return nullptr;
    }
    return std::unique_ptr<UinputDevice>(new UinputDevice(std::move(system), fd));
}

UinputDevice::~UinputDevice()
{
    // The destroy request needs the descriptor, so it goes before the close.
    m_system->control(m_fd, UI_DEV_DESTROY, 0);
    m_system->close(m_fd);
}

bool UinputDevice::write(std::span<const Event> events, std::string &error)
{
    if (m_dead)
        return false;
    // One record more than there are events, for the closing SYN_REPORT: two events make three
    // records. Zeroing them leaves the time stamps and the report's value at 0.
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
    // A short write is a failure too, because the report that closes the batch did not get through
    // whole.
    if (written == static_cast<long>(size))
        return true;
    m_dead = true;
    error = written < 0 ? "write failed: " + errorText(static_cast<int>(-written))
                        : "write failed: only " + std::to_string(written) + " of " + std::to_string(size) + " bytes";
    return false;
}

int UinputDevice::readableWhen() const
{
    return m_system->readableWhen(m_fd);
}

bool UinputDevice::serviceForceFeedback(EffectTable &effects, Clock::time_point now, std::string &error)
{
    input_event events[16];
    for (;;) {
        const long got = m_system->read(m_fd, events, sizeof events);
        // Nothing left to read is the normal way out. An interrupted read also ends the call
        // without an error, and whatever is still waiting is left for the next call.
        if (got == -EAGAIN || got == -EINTR)
            return true;
        if (got <= 0) {
            error = got == 0 ? "read: end of file" : "read failed: " + errorText(static_cast<int>(-got));
            return false;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(input_event); ++i) {
            const input_event &event = events[i];
            if (event.type == EV_UINPUT && event.code == UI_FF_UPLOAD) {
                uinput_ff_upload upload;
                std::memset(&upload, 0, sizeof upload);
                // For uploads and erases the event's value is a request id; the begin call uses it
                // to fetch the request itself.
                upload.request_id = static_cast<std::uint32_t>(event.value);
                // A request that cannot be fetched (withdrawn meanwhile) has nobody waiting.
                if (m_system->exchange(m_fd, UI_BEGIN_FF_UPLOAD, &upload) < 0)
                    continue;
                // The table's answer, 0 or a negative errno, travels back in retval, and the end
                // call releases the waiting game.
                upload.retval = effects.upload(upload.effect, now);
                m_system->exchange(m_fd, UI_END_FF_UPLOAD, &upload);
            } else if (event.type == EV_UINPUT && event.code == UI_FF_ERASE) {
                uinput_ff_erase erase;
                std::memset(&erase, 0, sizeof erase);
                erase.request_id = static_cast<std::uint32_t>(event.value);
                if (m_system->exchange(m_fd, UI_BEGIN_FF_ERASE, &erase) < 0)
                    continue;
                erase.retval = effects.erase(static_cast<int>(erase.effect_id));
                m_system->exchange(m_fd, UI_END_FF_ERASE, &erase);
            } else if (event.type == EV_FF && event.code == FF_GAIN) {
                effects.setGain(event.value);
            } else if (event.type == EV_FF && event.code < EffectTable::slotCount) {
                effects.play(event.code, event.value, now);
            }
            // Anything else (autocentre, LEDs) this device does not have.
        }
    }
}

} // namespace corvane::uinput
