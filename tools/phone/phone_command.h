#pragma once

#include "corvane_state.h"

#include <QString>

#include <chrono>

namespace corvane::phone {

// One line of the command-line phone, e.g. "press a", "stick left 0 -1", "hold 500ms".
struct PhoneCommand {
    enum class Kind {
        nothing, // blank line or comment
        invalid, // see error
        press,
        release,
        stick,
        trigger,
        neutral,
        mouse,
        click,
        mouseDown,
        mouseUp,
        scroll,
        hold,
        raw,
        help,
        quit,
    };
    Kind kind = Kind::nothing;
    QString name;  // button key, stick side ("left"/"right"), trigger key ("lt"/"rt"), mouse button
    double x = 0;  // stick x, trigger value, mouse dx, wheel notches
    double y = 0;  // stick y, mouse dy
    std::chrono::milliseconds duration{0};
    QString text;  // raw frame text
    QString error; // why the line was not understood
};

PhoneCommand parsePhoneCommand(const QString &line);

// Applies press, release, stick, trigger and neutral; other commands leave it alone.
void applyToState(const PhoneCommand &command, CorvaneState &state);

// The command list shown by --help and "help".
QString commandHelp();

} // namespace corvane::phone
