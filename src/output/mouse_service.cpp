#include "mouse_service.h"

#include "input_records.h"
#include "library_binding.h"
#include "rounding.h"

#include <QLibrary>

namespace corvane {

using win32::InputRecord;
using SendInputExport = win32::user32_export::SendInput;
namespace flag = win32::mouse_flag;

struct MouseService::Impl {
    QLibrary library;
    SendInputExport::Fn send = nullptr;
    bool ready = false;
    bool leftHeld = false;
    bool rightHeld = false;

    void sendOne(std::uint32_t flags, std::int32_t dx = 0, std::int32_t dy = 0, std::int32_t mouseData = 0)
    {
        if (!ready || !send)
            return;
        InputRecord record = win32::mouseInput(flags, dx, dy, mouseData);
        send(1, &record, sizeof(InputRecord));
    }
};

MouseService::MouseService(QString libraryName) : d(std::make_unique<Impl>())
{
    d->library.setFileName(libraryName);
}

MouseService::~MouseService()
{
    dispose();
}

bool MouseService::initialize()
{
    d->send = d->library.load() ? bindExport<SendInputExport>(d->library) : nullptr;
    d->ready = d->send != nullptr;
    return d->ready;
}

void MouseService::handle(const MouseDelta &delta)
{
    if (!d->ready)
        return;
    if (delta.dx != 0.0 || delta.dy != 0.0)
        moveMouse(delta.dx, delta.dy);
    if (delta.ld) {
        if (*delta.ld && !d->leftHeld)
            leftDown();
        else if (!*delta.ld && d->leftHeld)
            leftUp();
    }
    if (delta.rd) {
        if (*delta.rd && !d->rightHeld)
            rightDown();
        else if (!*delta.rd && d->rightHeld)
            rightUp();
    }
    if (delta.sc && *delta.sc != 0.0)
        scroll(*delta.sc);
}

// Each message is rounded on its own; no remainder is carried to the next one.
// A value that is not a finite number moves nothing.
void MouseService::moveMouse(double dx, double dy)
{
    const auto x = roundClamped<std::int32_t>(dx);
    const auto y = roundClamped<std::int32_t>(dy);
    if (x && y)
        d->sendOne(flag::move | flag::moveNoCoalesce, *x, *y);
}

void MouseService::leftDown()
{
    if (!d->ready)
        return;
    d->sendOne(flag::leftDown);
    d->leftHeld = true;
}

void MouseService::leftUp()
{
    if (!d->ready)
        return;
    d->sendOne(flag::leftUp);
    d->leftHeld = false;
}

void MouseService::rightDown()
{
    if (!d->ready)
        return;
    d->sendOne(flag::rightDown);
    d->rightHeld = true;
}

void MouseService::rightUp()
{
    if (!d->ready)
        return;
    d->sendOne(flag::rightUp);
    d->rightHeld = false;
}

// One notch is 120 wheel units; the sign is passed on (positive: away from the user).
void MouseService::scroll(double notches)
{
    if (const auto amount = roundClamped<std::int32_t>(notches * 120.0))
        d->sendOne(flag::wheel, 0, 0, *amount);
}

void MouseService::dispose()
{
    // A button still held would stay down on the PC after the server stops.
    if (d->leftHeld)
        leftUp();
    if (d->rightHeld)
        rightUp();
    d->leftHeld = false;
    d->rightHeld = false;
    d->ready = false;
    d->send = nullptr;
}

bool MouseService::ready() const
{
    return d->ready;
}

bool MouseService::leftHeld() const
{
    return d->leftHeld;
}

bool MouseService::rightHeld() const
{
    return d->rightHeld;
}

} // namespace corvane
