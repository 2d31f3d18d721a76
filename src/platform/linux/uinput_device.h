#pragma once
// One virtual input device made through uinput: its identity and capabilities, and
// batches of events written to it. Plain C++, no Qt.
#include "uinput_ff.h"
#include "uinput_system.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace corvane::uinput {

// One evdev event without its time stamp (the kernel stamps injected events itself).
struct Event {
    std::uint16_t type;
    std::uint16_t code;
    std::int32_t value;
    bool operator==(const Event &) const = default;
};

struct AbsAxis {
    std::uint16_t code;
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t fuzz = 0;
    std::int32_t flat = 0;
};

// Who the device says it is and what it can send.
struct DeviceDescription {
    std::string name;
    std::uint16_t bus = 0;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::uint16_t version = 0;
    std::vector<std::uint16_t> keys;
    std::vector<AbsAxis> axes;
    std::vector<std::uint16_t> relative;
    // Force-feedback capabilities (FF_RUMBLE, …) and how many effects games may upload;
    // a device without them has no force feedback.
    std::vector<std::uint16_t> forceFeedback;
    std::uint32_t effectSlots = 0;
};

class UinputDevice {
public:
    // The created device, or null with the reason in error; when it was /dev/uinput that
    // could not be opened, openError (if given) gets the open's errno.
    static std::unique_ptr<UinputDevice> create(std::shared_ptr<UinputSystem> system, const DeviceDescription &description,
                                                std::string &error, int *openError = nullptr);
    ~UinputDevice(); // removes the device from the system
    UinputDevice(const UinputDevice &) = delete;
    UinputDevice &operator=(const UinputDevice &) = delete;

    // Writes the events followed by SYN_REPORT, in one write. After the first failure
    // (device removed, access lost) the device is dead and later writes do nothing:
    // error carries the reason only that first time.
    bool write(std::span<const Event> events, std::string &error);
    bool dead() const { return m_dead; }

    // Answers everything games asked of the device's force feedback since the last call
    // (uploads and erases, which block the game until answered) from the effects, and
    // hands them the plays, stops and gain. Reads until nothing is left; false when the
    // device cannot be read, with the reason in error.
    bool serviceForceFeedback(EffectTable &effects, Clock::time_point now, std::string &error);
    // Readable when serviceForceFeedback has something to do.
    int readableWhen() const;

private:
    UinputDevice(std::shared_ptr<UinputSystem> system, int fd) : m_system(std::move(system)), m_fd(fd) {}

    std::shared_ptr<UinputSystem> m_system;
    int m_fd;
    bool m_dead = false;
};

} // namespace corvane::uinput
