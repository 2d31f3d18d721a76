#include "mouse_service.h"

#include "outputs_vigem.h"
#include "rounding.h"

namespace corvane {

struct MouseService::Impl {
    std::unique_ptr<MouseOutput> output;
    bool ready = false;
    bool leftHeld = false;
    bool rightHeld = false;

    void press(MouseButton button, bool down, bool &held)
    {
        if (!ready)
            return;
        output->button(button, down);
        held = down;
    }
};

MouseService::MouseService(QString libraryName) : MouseService(makeSendInputMouse(libraryName)) {}

MouseService::MouseService(std::unique_ptr<MouseOutput> output) : d(std::make_unique<Impl>())
{
    d->output = std::move(output);
}

MouseService::~MouseService()
{
    dispose();
}

bool MouseService::initialize()
{
    d->ready = d->output->open();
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
    if (d->ready && x && y)
        d->output->move(*x, *y);
}

void MouseService::leftDown() { d->press(MouseButton::left, true, d->leftHeld); }
void MouseService::leftUp() { d->press(MouseButton::left, false, d->leftHeld); }
void MouseService::rightDown() { d->press(MouseButton::right, true, d->rightHeld); }
void MouseService::rightUp() { d->press(MouseButton::right, false, d->rightHeld); }

// One notch is 120 wheel units; the sign is passed on (positive: away from the user).
void MouseService::scroll(double notches)
{
    if (const auto amount = roundClamped<std::int32_t>(notches * 120.0); amount && d->ready)
        d->output->wheel(*amount);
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
    if (d->ready)
        d->output->close();
    d->ready = false;
}

bool MouseService::ready() const { return d->ready; }
bool MouseService::leftHeld() const { return d->leftHeld; }
bool MouseService::rightHeld() const { return d->rightHeld; }

} // namespace corvane
