#pragma once

#include "corvane_state.h"
#include "output_interfaces.h"

#include <QString>

#include <memory>

namespace corvane {

// Replays phones' mouse messages (SendInput on Windows, a uinput mouse on Linux: the
// MouseOutput), one injection per event.
class MouseService {
public:
    // SendInput from the library of this file name.
    explicit MouseService(QString libraryName = QStringLiteral("user32.dll"));
    explicit MouseService(std::unique_ptr<MouseOutput> output);
    ~MouseService();
    MouseService(const MouseService &) = delete;
    MouseService &operator=(const MouseService &) = delete;

    bool initialize();
    void handle(const MouseDelta &delta);
    void moveMouse(double dx, double dy);
    void leftDown();
    void leftUp();
    void rightDown();
    void rightUp();
    void scroll(double notches);
    // Releases a held left or right button, then stops injecting.
    void dispose();

    bool ready() const;
    bool leftHeld() const;
    bool rightHeld() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace corvane
