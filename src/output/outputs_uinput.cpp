#include "outputs_uinput.h"

#include "pad_kind.h"

#include <linux/input.h>

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace corvane {

using uinput::Clock;
using uinput::DeviceDescription;
using uinput::EffectTable;
using uinput::Event;
using uinput::UinputDevice;
using uinput::UinputSystem;

namespace {

// The kind states its evdev codes as numbers (it is read on every system); they must be
// the kernel's.
constexpr std::uint16_t evdevKeyOf(bool CorvaneState::*member)
{
    // By value, not through a looked-up pointer (see pad_input.cpp): constant in every build.
    for (const PadButton &button : xbox360Pad.buttons)
        if (button.member == member)
            return button.evdevKey;
    return 0;
}
constexpr std::uint16_t evdevAxisOf(double CorvaneState::*member)
{
    for (const PadAxis &axis : xbox360Pad.axes)
        if (axis.member == member)
            return axis.evdevCode;
    return 0;
}
static_assert(evdevKeyOf(&CorvaneState::a) == BTN_A && evdevKeyOf(&CorvaneState::b) == BTN_B
              && evdevKeyOf(&CorvaneState::x) == BTN_X && evdevKeyOf(&CorvaneState::y) == BTN_Y
              && evdevKeyOf(&CorvaneState::lb) == BTN_TL && evdevKeyOf(&CorvaneState::rb) == BTN_TR
              && evdevKeyOf(&CorvaneState::select) == BTN_SELECT && evdevKeyOf(&CorvaneState::start) == BTN_START
              && evdevKeyOf(&CorvaneState::home) == BTN_MODE && evdevKeyOf(&CorvaneState::ls) == BTN_THUMBL
              && evdevKeyOf(&CorvaneState::rs) == BTN_THUMBR && evdevKeyOf(&CorvaneState::du) == 0
              && evdevKeyOf(&CorvaneState::dd) == 0 && evdevKeyOf(&CorvaneState::dl) == 0
              && evdevKeyOf(&CorvaneState::dr) == 0);
static_assert(evdevAxisOf(&CorvaneState::lx) == ABS_X && evdevAxisOf(&CorvaneState::ly) == ABS_Y
              && evdevAxisOf(&CorvaneState::lt) == ABS_Z && evdevAxisOf(&CorvaneState::rx) == ABS_RX
              && evdevAxisOf(&CorvaneState::ry) == ABS_RY && evdevAxisOf(&CorvaneState::rt) == ABS_RZ);
static_assert(xbox360Pad.hats.size() == 2 && xbox360Pad.hats[0].evdevCode == ABS_HAT0X
              && xbox360Pad.hats[1].evdevCode == ABS_HAT0Y && xbox360Pad.identity.bus == BUS_USB);

// What one pad reports, in evdev values: the kind's keys (its buttons that have one),
// axes and hats, in that order.
struct PadValues {
    std::array<std::int32_t, 32> values{};
    bool operator==(const PadValues &) const = default;
};

constexpr std::size_t valueCount(const PadKind &kind)
{
    std::size_t count = kind.axes.size() + kind.hats.size();
    for (const PadButton &button : kind.buttons)
        count += button.evdevKey != 0 ? 1 : 0;
    return count;
}
static_assert(valueCount(xbox360Pad) <= PadValues{}.values.size());

// A state as the pad reports it: sticks and triggers by the kind's ranges, stick Y
// growing downwards as in the kernel's driver (and in the state); the d-pad as a hat;
// `home` is the Guide button (BTN_MODE; the Windows report has no bit for it). Throws
// ReportValueError for a value that is not a finite number.
PadValues padValuesFrom(const PadKind &kind, const CorvaneState &s)
{
    PadValues p;
    std::size_t i = 0;
    for (const PadButton &button : kind.buttons)
        if (button.evdevKey != 0)
            p.values[i++] = s.*(button.member) ? 1 : 0;
    for (const PadAxis &axis : kind.axes)
        p.values[i++] = padAxisValue(kind, axis, s);
    for (const PadHat &hat : kind.hats)
        p.values[i++] = padHatValue(hat, s);
    return p;
}

// The events that take a pad from one report to the next: only what changed, keys
// before axes, without the closing SYN_REPORT.
std::vector<Event> padEvents(const PadKind &kind, const PadValues &before, const PadValues &after)
{
    std::vector<Event> events;
    std::size_t i = 0;
    const auto add = [&](std::uint16_t type, std::uint16_t code) {
        if (before.values[i] != after.values[i])
            events.push_back({type, code, after.values[i]});
        ++i;
    };
    for (const PadButton &button : kind.buttons)
        if (button.evdevKey != 0)
            add(EV_KEY, button.evdevKey);
    for (const PadAxis &axis : kind.axes)
        add(EV_ABS, axis.evdevCode);
    for (const PadHat &hat : kind.hats)
        add(EV_ABS, hat.evdevCode);
    return events;
}

// The identity and capabilities of a pad of the kind; force feedback (rumble) is served
// from the event loop, where the games' requests are answered.
DeviceDescription deviceDescriptionOf(const PadKind &kind)
{
    DeviceDescription description;
    description.name = std::string(kind.identity.name);
    description.bus = kind.identity.bus;
    description.vendor = kind.identity.vendor;
    description.product = kind.identity.product;
    description.version = kind.identity.version;
    for (const PadButton &button : kind.buttons)
        if (button.evdevKey != 0)
            description.keys.push_back(button.evdevKey);
    // Sticks, then triggers, then hats, as the kernel's own driver sets them up.
    for (const AxisShape shape : {AxisShape::stick, AxisShape::trigger})
        for (const PadAxis &axis : kind.axes)
            if (axis.shape == shape) {
                const AxisRange &range = kind.range(axis);
                description.axes.push_back({axis.evdevCode, range.minimum, range.maximum, range.fuzz, range.flat});
            }
    for (const PadHat &hat : kind.hats)
        description.axes.push_back({hat.evdevCode, -1, 1});
    if (kind.rumble) {
        description.forceFeedback = EffectTable::capabilities();
        description.effectSlots = EffectTable::slotCount;
    }
    return description;
}

// Where /dev/uinput cannot be used at all, the user has a one-time set-up step to do,
// like a missing driver: load the module (no node, or a node with no driver behind it),
// or give the desktop user access.
SetupNeed setUpFor(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return SetupNeed::module;
    case EACCES:
    case EPERM: return SetupNeed::access;
    default: return SetupNeed::none;
    }
}

// Devices on their way out. What they held has been released and synced; they stay a
// moment longer so that readers get those last events, which the kernel would drop
// with the device. Removed from the event loop when their time is up; whatever is left
// when the outputs go (the program ends) waits out the rest of its time there.
class DeviceLinger {
public:
    static constexpr std::chrono::milliseconds time{50};

    DeviceLinger()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { _expire(Clock::now()); });
    }
    ~DeviceLinger()
    {
        if (!m_devices.empty())
            std::this_thread::sleep_until(m_devices.back().until);
        m_devices.clear();
    }
    DeviceLinger(const DeviceLinger &) = delete;
    DeviceLinger &operator=(const DeviceLinger &) = delete;

    void retire(std::unique_ptr<UinputDevice> device)
    {
        if (!device)
            return;
        if (!QAbstractEventDispatcher::instance())
            return; // no event loop to come back: removed at once
        m_devices.push_back({std::move(device), Clock::now() + time});
        if (!m_timer.isActive())
            m_timer.start(time);
    }

private:
    void _expire(Clock::time_point now)
    {
        while (!m_devices.empty() && m_devices.front().until <= now)
            m_devices.erase(m_devices.begin());
        if (!m_devices.empty())
            m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(m_devices.front().until - now));
    }

    struct Retired {
        std::unique_ptr<UinputDevice> device;
        Clock::time_point until;
    };
    std::vector<Retired> m_devices; // in the order of their deadlines
    QTimer m_timer;
};

class UinputPad final : public VirtualPad {
public:
    explicit UinputPad(const PadKind &kind) : kind(kind) {}
    const PadKind &kind;
    std::unique_ptr<UinputDevice> device;
    PadValues last; // what the device reports now; a new device reports all zeros
    // Force feedback: the games' effects, the watch on their requests, the timer for
    // effects that start or end by themselves, and the strength last passed on.
    EffectTable effects;
    std::unique_ptr<QSocketNotifier> requests;
    QTimer effectTimer;
    uinput::Motors motors;
};

class UinputPads final : public PadOutput {
public:
    explicit UinputPads(std::shared_ptr<UinputSystem> system) : m_system(std::move(system)) {}

    OutputSystem system() const override { return OutputSystem::uinput; }
    std::string_view logTag() const override { return "[uinput]"; }
    bool hasSlots() const override { return false; }

    // Every pad needs its own handle of /dev/uinput; opening one now finds out early,
    // at start, whether pads can be made at all.
    Connection connect() override
    {
        Connection result;
        const int fd = m_system->open();
        if (fd < 0) {
            result.need = setUpFor(-fd);
            if (result.need == SetupNeed::none)
                result.failure = "cannot open " + m_system->path() + ": " + uinput::errorText(-fd);
            return result;
        }
        m_system->close(fd);
        m_connected = true;
        result.ok = true;
        return result;
    }

    bool connected() const override { return m_connected; }
    void disconnect() override { m_connected = false; }

    std::shared_ptr<VirtualPad> plug(const PadKind &kind, std::string &failure) override
    {
        auto pad = std::make_shared<UinputPad>(kind);
        pad->device = UinputDevice::create(m_system, deviceDescriptionOf(kind), failure);
        if (!pad->device)
            return nullptr;
        // A game's upload waits in the kernel until we answer it: the requests are served
        // from the event loop as soon as they come.
        UinputPad *raw = pad.get();
        const int readable = pad->device->readableWhen();
        if (readable >= 0 && QAbstractEventDispatcher::instance()) {
            pad->requests = std::make_unique<QSocketNotifier>(readable, QSocketNotifier::Read);
            QObject::connect(pad->requests.get(), &QSocketNotifier::activated, [this, raw] { _serve(*raw); });
        }
        pad->effectTimer.setSingleShot(true);
        pad->effectTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pad->effectTimer, &QTimer::timeout, [this, raw] { _passOnRumble(*raw); });
        return pad;
    }

    std::string feed(VirtualPad &base, const CorvaneState &state) override
    {
        auto &pad = static_cast<UinputPad &>(base);
        if (pad.device->dead())
            return {};
        PadValues next;
        try {
            next = padValuesFrom(pad.kind, state);
        } catch (const ReportValueError &error) {
            return error.what();
        }
        const std::vector<Event> events = padEvents(pad.kind, pad.last, next);
        if (events.empty())
            return {};
        std::string failure;
        if (pad.device->write(events, failure))
            pad.last = next;
        return failure;
    }

    std::optional<unsigned> userIndex(VirtualPad &) override { return std::nullopt; }

    // What the pad holds is let go and synced before the device goes.
    void unplug(VirtualPad &base) override
    {
        auto &pad = static_cast<UinputPad &>(base);
        pad.requests.reset();
        pad.effectTimer.stop();
        if (!pad.device)
            return;
        const std::vector<Event> release = padEvents(pad.kind, pad.last, PadValues{});
        std::string failure;
        if (!release.empty() && !pad.device->dead() && pad.device->write(release, failure))
            pad.last = PadValues{};
        m_linger.retire(std::move(pad.device));
    }

    void setRumbleSink(RumbleSink sink) override { m_rumble = std::move(sink); }

private:
    void _serve(UinputPad &pad)
    {
        std::string failure;
        if (!pad.device || !pad.device->serviceForceFeedback(pad.effects, Clock::now(), failure)) {
            pad.requests.reset(); // nothing more will come
            return;
        }
        _passOnRumble(pad);
    }

    // The strength now, passed on when it changed; the timer wakes us for the next
    // change the effects make by themselves.
    void _passOnRumble(UinputPad &pad)
    {
        const Clock::time_point now = Clock::now();
        const uinput::Motors motors = pad.effects.motors(now);
        if (const auto next = pad.effects.nextChange(now))
            pad.effectTimer.start(std::max(std::chrono::milliseconds(0),
                                           std::chrono::ceil<std::chrono::milliseconds>(*next - now)));
        else
            pad.effectTimer.stop();
        if (motors == pad.motors)
            return;
        pad.motors = motors;
        if (m_rumble)
            m_rumble(pad, Rumble{motors.large, motors.small});
    }

    std::shared_ptr<UinputSystem> m_system;
    bool m_connected = false;
    RumbleSink m_rumble;
    DeviceLinger m_linger;
};

// The keyboard and the mouse: one device each, made by open and removed by close.
class UinputSingleDevice {
protected:
    UinputSingleDevice(std::shared_ptr<UinputSystem> system, LogSink log, const char *what)
        : m_system(std::move(system)), m_log(log ? std::move(log) : LogSink(printLogLine)), m_what(what)
    {
    }

    // No line for a /dev/uinput the user has to set up first: the server's set-up advice
    // says that, with the fix, as the pads' start finds it too.
    bool create(const DeviceDescription &description)
    {
        std::string failure;
        int openError = 0;
        m_device = UinputDevice::create(m_system, description, failure, &openError);
        if (!m_device && setUpFor(openError) == SetupNeed::none)
            m_log("[uinput] " + m_what + ": " + failure);
        return m_device != nullptr;
    }

    void write(const std::vector<Event> &events)
    {
        std::string failure;
        if (m_device && !events.empty() && !m_device->write(events, failure) && !failure.empty())
            m_log("[uinput] " + m_what + ": " + failure);
    }

    // Its releases were written already; the device stays a moment for its readers.
    void remove() { m_linger.retire(std::move(m_device)); }

    std::shared_ptr<UinputSystem> m_system;
    LogSink m_log;
    std::string m_what;
    std::unique_ptr<UinputDevice> m_device;
    DeviceLinger m_linger;
};

class UinputKeyboard final : public KeyOutput, UinputSingleDevice {
public:
    UinputKeyboard(std::shared_ptr<UinputSystem> system, LogSink log)
        : UinputSingleDevice(std::move(system), std::move(log), "keyboard")
    {
    }

    bool open() override
    {
        DeviceDescription description;
        description.name = "Corvane virtual keyboard";
        description.bus = BUS_VIRTUAL;
        description.version = 1;
        for (const KeyDef *key : supportedKeys())
            description.keys.push_back(key->evdevCode);
        return create(description);
    }

    void send(const std::vector<const KeyDef *> &releases, const std::vector<const KeyDef *> &presses) override
    {
        std::vector<Event> events;
        const auto add = [&](const KeyDef *key, std::int32_t value) { events.push_back({EV_KEY, key->evdevCode, value}); };
        for (const KeyDef *key : releases)
            add(key, 0);
        for (const KeyDef *key : presses)
            add(key, 1);
        write(events);
    }

    void close() override { remove(); }
};

class UinputMouse final : public MouseOutput, UinputSingleDevice {
public:
    UinputMouse(std::shared_ptr<UinputSystem> system, LogSink log)
        : UinputSingleDevice(std::move(system), std::move(log), "mouse")
    {
    }

    bool open() override
    {
        DeviceDescription description;
        description.name = "Corvane virtual mouse";
        description.bus = BUS_VIRTUAL;
        description.version = 1;
        description.keys = {BTN_LEFT, BTN_RIGHT};
        description.relative = {REL_X, REL_Y, REL_WHEEL, REL_WHEEL_HI_RES};
        m_wheelRest = 0;
        return create(description);
    }

    // The kernel drops relative events of 0, so a move that rounds to nothing sends nothing.
    void move(std::int32_t dx, std::int32_t dy) override
    {
        std::vector<Event> events;
        if (dx != 0)
            events.push_back({EV_REL, REL_X, dx});
        if (dy != 0)
            events.push_back({EV_REL, REL_Y, dy});
        write(events);
    }

    void button(MouseButton button, bool down) override
    {
        write({{EV_KEY, static_cast<std::uint16_t>(button == MouseButton::left ? BTN_LEFT : BTN_RIGHT), down ? 1 : 0}});
    }

    // High-resolution units as given; whole notches once the units add up to 120, for
    // programs that read only REL_WHEEL.
    void wheel(std::int32_t units) override
    {
        if (units == 0)
            return;
        std::vector<Event> events = {{EV_REL, REL_WHEEL_HI_RES, units}};
        m_wheelRest += units;
        const std::int64_t notches = m_wheelRest / 120;
        if (notches != 0) {
            events.push_back({EV_REL, REL_WHEEL, static_cast<std::int32_t>(notches)});
            m_wheelRest -= notches * 120;
        }
        write(events);
    }

    void close() override { remove(); }

private:
    std::int64_t m_wheelRest = 0;
};

} // namespace

std::unique_ptr<PadOutput> makeUinputPads(std::shared_ptr<UinputSystem> system)
{
    return std::make_unique<UinputPads>(std::move(system));
}

std::unique_ptr<KeyOutput> makeUinputKeyboard(std::shared_ptr<UinputSystem> system, LogSink log)
{
    return std::make_unique<UinputKeyboard>(std::move(system), std::move(log));
}

std::unique_ptr<MouseOutput> makeUinputMouse(std::shared_ptr<UinputSystem> system, LogSink log)
{
    return std::make_unique<UinputMouse>(std::move(system), std::move(log));
}

} // namespace corvane
