/*
 * Implements the uinput interface with real system calls and turns their failures into negative
 * errno values. Callers thus get the reason in the return value and need not look at errno, which
 * a later call could overwrite.
 */
#include "uinput_system.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace corvane::uinput {

namespace {

// Must wrap the system call directly, as errno is only meaningful right after a failure: EACCES
// (13) becomes -13, while zero or a descriptor passes through.
int result(int value)
{
    return value < 0 ? -errno : value;
}

class KernelUinput final : public UinputSystem {
public:
    int open() override
    {
        // Non-blocking: a write or read must never stall the event loop. Read as well:
        // games' force-feedback requests come back through it.
        return result(::open(path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    }
    int control(int fd, unsigned long request, int value) override
    {
        return result(::ioctl(fd, request, value));
    }
    int control(int fd, unsigned long request, const void *record) override
    {
        return result(::ioctl(fd, request, record));
    }
    int exchange(int fd, unsigned long request, void *record) override
    {
        return result(::ioctl(fd, request, record));
    }
    long write(int fd, const void *data, std::size_t size) override
    {
        const ssize_t written = ::write(fd, data, size);
        // Converted here rather than by result(), whose int parameter could be narrower than
        // ssize_t.
        return written < 0 ? -errno : static_cast<long>(written);
    }
    long read(int fd, void *data, std::size_t size) override
    {
        const ssize_t got = ::read(fd, data, size);
        return got < 0 ? -errno : static_cast<long>(got);
    }
    // The uinput descriptor can be polled itself, so no separate one is needed.
    int readableWhen(int fd) override { return fd; }
    void close(int fd) override { ::close(fd); }
    std::string path() const override { return "/dev/uinput"; }
};

} // namespace

std::shared_ptr<UinputSystem> kernelUinput()
{
    return std::make_shared<KernelUinput>();
}

// Expects the positive number, so callers negate the results they got. The text is copied at once
// because strerror() may reuse its buffer.
std::string errorText(int errnoValue)
{
    return std::strerror(errnoValue);
}

} // namespace corvane::uinput
