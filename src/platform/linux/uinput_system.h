#pragma once
// The calls the uinput devices make to the kernel, behind one small interface so that a
// stand-in (src/sim) can record them instead. Plain C++, no Qt.
#include <cstddef>
#include <memory>
#include <string>

namespace corvane::uinput {

class UinputSystem {
public:
    virtual ~UinputSystem() = default;

    // Opens the uinput control device for one new virtual device; a file descriptor,
    // or -errno.
    virtual int open() = 0;
    // ioctl with an int argument (UI_SET_EVBIT, …) or none (UI_DEV_CREATE, …);
    // 0, or -errno.
    virtual int control(int fd, unsigned long request, int value) = 0;
    // ioctl with a pointer to a setup record (UI_DEV_SETUP, UI_ABS_SETUP); 0, or -errno.
    virtual int control(int fd, unsigned long request, const void *record) = 0;
    // ioctl with a record the kernel fills in and reads back (UI_BEGIN_FF_UPLOAD, …);
    // 0, or -errno.
    virtual int exchange(int fd, unsigned long request, void *record) = 0;
    // write(); the number of bytes written, or -errno.
    virtual long write(int fd, const void *data, std::size_t size) = 0;
    // read() without waiting: what the device's users asked of it (force-feedback
    // requests, effects played); the number of bytes read, or -errno (-EAGAIN: nothing).
    virtual long read(int fd, void *data, std::size_t size) = 0;
    // A descriptor that becomes readable when read() has something, to watch from an
    // event loop.
    virtual int readableWhen(int fd) = 0;
    virtual void close(int fd) = 0;

    // What open() opens, for messages ("/dev/uinput").
    virtual std::string path() const = 0;
};

// The kernel's /dev/uinput.
std::shared_ptr<UinputSystem> kernelUinput();

// "Permission denied" for 13, and so on.
std::string errorText(int errnoValue);

} // namespace corvane::uinput
