#pragma once
// One virtual input device made through uinput: its identity and capabilities, and
// batches of events written to it. Plain C++, no Qt.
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
};

class UinputDevice {
public:
    // The created device, or null with the reason in error.
    static std::unique_ptr<UinputDevice> create(std::shared_ptr<UinputSystem> system, const DeviceDescription &description,
                                                std::string &error);
    ~UinputDevice(); // removes the device from the system
    UinputDevice(const UinputDevice &) = delete;
    UinputDevice &operator=(const UinputDevice &) = delete;

    // Writes the events followed by SYN_REPORT, in one write. After the first failure
    // (device removed, access lost) the device is dead and later writes do nothing:
    // error carries the reason only that first time.
    bool write(std::span<const Event> events, std::string &error);
    bool dead() const { return m_dead; }

private:
    UinputDevice(std::shared_ptr<UinputSystem> system, int fd) : m_system(std::move(system)), m_fd(fd) {}

    std::shared_ptr<UinputSystem> m_system;
    int m_fd;
    bool m_dead = false;
};

} // namespace corvane::uinput
