/*
 * Turns one line of text into a PhoneCommand and applies the controller commands to a
 * CorvaneState. Parsing touches no state: it checks the words, puts names into one fixed spelling
 * and reports mistakes as a command of kind invalid carrying a message. Applying relies on that
 * and does not check names or numbers again, so only commands that parsed successfully should
 * reach it. Both steps find buttons through the same table, so a name accepted by the first is
 * known to the second.
 */
#include "phone_command.h"

#include "corvane_buttons.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <cmath>
#include <utility>

namespace corvane::phone {

namespace {

using Kind = PhoneCommand::Kind;

// Returns a pointer to the matching bool member of CorvaneState, or null for an unknown name.
// Parsing uses only the null test, while applying writes through the pointer. The comparison is
// exact, so callers pass names in lower case.
bool CorvaneState::*buttonMember(const QString &name)
{
    for (const auto &button : corvaneButtons)
        if (name == QLatin1String(button.key.data(), static_cast<qsizetype>(button.key.size())))
            return button.member;
    return nullptr;
}

// Errors travel as ordinary return values, so a caller has to look at the kind before using the
// other fields.
PhoneCommand invalid(QString error)
{
    PhoneCommand command;
    command.kind = Kind::invalid;
    command.error = std::move(error);
    return command;
}

// Finite numbers only: "nan" or "inf" would not survive as JSON.
bool toNumber(const QString &text, double &out)
{
    bool ok = false;
    // The output is written even when the conversion fails, so it means something only when the
    // function returns true.
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}

bool isMouseButton(const QString &name)
{
    return name == QLatin1String("left") || name == QLatin1String("right");
}

bool toDuration(const QString &text, std::chrono::milliseconds &out)
{
    // No sign or exponent is accepted, so a duration cannot be negative. A number without a unit
    // is in milliseconds: "250" is 250 ms, and "1.5s" becomes 1500 ms.
    static const QRegularExpression form(QStringLiteral("^(\\d+(?:\\.\\d+)?)(ms|s)?$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return false;
    const double amount = match.captured(1).toDouble();
    const double ms = match.captured(2) == QLatin1String("s") ? amount * 1000 : amount;
    // The limit is 24 hours, or 86,400,000 ms, with exactly that much still allowed. It is tested
    // before rounding, so a very long row of digits cannot overflow the integer conversion.
    if (ms > 24.0 * 3600 * 1000)
        return false;
    out = std::chrono::milliseconds(std::llround(ms));
    return true;
}

} // namespace

PhoneCommand parsePhoneCommand(const QString &line)
{
    const QString trimmed = line.trimmed();
    // Blank lines and lines starting with # give a default-constructed command with no error
    // message, so scripts fed through standard input can contain both.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return {};
    // The line is already trimmed and not empty, so the split gives no empty words and there is
    // always a first one.
    const QStringList words = trimmed.split(QRegularExpression(QStringLiteral("\\s+")));
    const QString verb = words.front().toLower();
    // The verb is not counted, so valid argument indexes run from words[1] to words[args].
    const qsizetype args = words.size() - 1;
    PhoneCommand command;

    // The usage text is all the caller sees, so it names the full form of the command and not the
    // particular argument that was wrong.
    const auto wrongArgs = [&](const char *usage) {
        return invalid(QStringLiteral("usage: %1").arg(QLatin1String(usage)));
    };

    if (verb == QLatin1String("press") || verb == QLatin1String("release")) {
        if (args != 1)
            return wrongArgs("press|release BUTTON");
        command.kind = verb == QLatin1String("press") ? Kind::press : Kind::release;
        // The lower-case name is what gets stored and looked up, so "press A" works, while the
        // error message quotes the word as it was typed.
        command.name = words[1].toLower();
        if (!buttonMember(command.name))
            return invalid(QStringLiteral("unknown button \"%1\" (buttons: a b x y lb rb start select home du dd dl dr ls rs)")
                               .arg(words[1]));
        return command;
    }
    if (verb == QLatin1String("stick")) {
        if (args != 3)
            return wrongArgs("stick left|right X Y");
        command.kind = Kind::stick;
        command.name = words[1].toLower();
        // Applying treats every name but "left" as the right stick, so other words must be refused
        // here.
        if (command.name != QLatin1String("left") && command.name != QLatin1String("right"))
            return wrongArgs("stick left|right X Y");
        if (!toNumber(words[2], command.x) || !toNumber(words[3], command.y))
            return invalid(QStringLiteral("stick values are numbers, -1 to 1 (Y: -1 is up)"));
        return command;
    }
    if (verb == QLatin1String("trigger")) {
        if (args != 2)
            return wrongArgs("trigger lt|rt VALUE");
        command.kind = Kind::trigger;
        command.name = words[1].toLower();
        // "left" and "right" are accepted as other names for the triggers and rewritten at once,
        // so applying only has to compare with "lt".
        if (command.name == QLatin1String("left"))
            command.name = QStringLiteral("lt");
        if (command.name == QLatin1String("right"))
            command.name = QStringLiteral("rt");
        if (command.name != QLatin1String("lt") && command.name != QLatin1String("rt"))
            return wrongArgs("trigger lt|rt VALUE");
        if (!toNumber(words[2], command.x))
            return invalid(QStringLiteral("a trigger value is a number, 0 to 1"));
        return command;
    }
    if (verb == QLatin1String("mouse")) {
        // The count is tested first, and the short circuit keeps words[1] and words[2] from being
        // read when they are missing.
        if (args != 2 || !toNumber(words[1], command.x) || !toNumber(words[2], command.y))
            return wrongArgs("mouse DX DY");
        command.kind = Kind::mouse;
        return command;
    }
    if (verb == QLatin1String("click") || verb == QLatin1String("mousedown") || verb == QLatin1String("mouseup")) {
        // One message covers three verbs, so it is built with the verb that was typed instead of
        // going through wrongArgs.
        if (args != 1 || !isMouseButton(words[1].toLower()))
            return invalid(QStringLiteral("usage: %1 left|right").arg(verb));
        command.kind = verb == QLatin1String("click")       ? Kind::click
                       : verb == QLatin1String("mousedown") ? Kind::mouseDown
                                                            : Kind::mouseUp;
        command.name = words[1].toLower();
        return command;
    }
    if (verb == QLatin1String("scroll")) {
        if (args != 1 || !toNumber(words[1], command.x))
            return wrongArgs("scroll NOTCHES (positive scrolls up)");
        command.kind = Kind::scroll;
        return command;
    }
    if (verb == QLatin1String("hold")) {
        // Lower-casing comes first because the pattern knows only small letters, so "2S" and
        // "500MS" are accepted too.
        if (args != 1 || !toDuration(words[1].toLower(), command.duration))
            return wrongArgs("hold DURATION (e.g. 500ms, 2s)");
        command.kind = Kind::hold;
        return command;
    }
    if (verb == QLatin1String("raw")) {
        // Everything after the verb, as typed.
        const QString rest = trimmed.mid(words.front().size()).trimmed();
        // The remainder is cut from the trimmed line, not joined from the words, so runs of spaces
        // inside the text survive. With nothing after the verb there is no frame to send.
        if (rest.isEmpty())
            return wrongArgs("raw TEXT");
        command.kind = Kind::raw;
        command.text = rest;
        return command;
    }
    // Shared by the verbs that stand alone. It fills in the command captured by reference and
    // refuses extra words, so "quit now" is an error and does not quit.
    const auto bare = [&](Kind kind) {
        if (args != 0)
            return invalid(QStringLiteral("\"%1\" takes no arguments").arg(verb));
        command.kind = kind;
        return command;
    };
    if (verb == QLatin1String("neutral"))
        return bare(Kind::neutral);
    if (verb == QLatin1String("help"))
        return bare(Kind::help);
    if (verb == QLatin1String("quit") || verb == QLatin1String("exit"))
        return bare(Kind::quit);
    // Reached only when none of the verbs above matched.
    return invalid(QStringLiteral("unknown command \"%1\" (try \"help\")").arg(words.front()));
}

// Changes only what the command names and leaves the rest of the state as it was, so a held button
// stays down while a stick moves. Mouse, scroll, hold, raw and the other kinds without a case
// leave the state untouched.
void applyToState(const PhoneCommand &command, CorvaneState &state)
{
    switch (command.kind) {
    case Kind::press:
    case Kind::release:
        // An unknown name is ignored instead of writing through a null member pointer. One
        // assignment serves both kinds: true for press and false for release.
        if (auto member = buttonMember(command.name))
            state.*member = command.kind == Kind::press;
        break;
    // The conditional picks the member to assign to, so "stick left 0 -1" sets lx to 0 and ly to
    // -1 and leaves rx and ry alone.
    case Kind::stick:
        (command.name == QLatin1String("left") ? state.lx : state.rx) = command.x;
        (command.name == QLatin1String("left") ? state.ly : state.ry) = command.y;
        break;
    case Kind::trigger:
        (command.name == QLatin1String("lt") ? state.lt : state.rt) = command.x;
        break;
    case Kind::neutral:
        // A freshly built state replaces the old one, so fields added later are reset as well
        // without a change here.
        state = CorvaneState{};
        break;
    default:
        break;
    }
}

// The program's --help text includes this too, so a new verb or button has to be added here as
// well as in the parser and its messages.
QString commandHelp()
{
    return QStringLiteral(
        "Commands (one per line or argument):\n"
        "  press BUTTON | release BUTTON   buttons: a b x y lb rb start select home\n"
        "                                  du dd dl dr (d-pad) ls rs (stick clicks)\n"
        "  stick left|right X Y            -1..1; Y -1 is up, e.g. stick left 0 -1\n"
        "  trigger lt|rt VALUE             0..1, e.g. trigger lt 0.5\n"
        "  neutral                         let go of everything on the controller\n"
        "  mouse DX DY                     move the pointer by DX, DY pixels\n"
        "  click left|right                press and release a mouse button\n"
        "  mousedown left|right | mouseup left|right\n"
        "  scroll NOTCHES                  positive scrolls up\n"
        "  hold DURATION                   wait, keeping everything held (500ms, 2s)\n"
        "  raw TEXT                        send TEXT as one frame, as it is\n"
        "  help | quit\n");
}

} // namespace corvane::phone
