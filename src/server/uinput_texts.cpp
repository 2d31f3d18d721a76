/*
 * Supplies the fixed wording and shell commands for the Linux uinput outputs. Each function
 * returns a constant text or joins others from here: packageBullet and outputsMissing reuse the
 * command functions, so a changed command shows up in the advice too. Nothing here runs a command
 * or looks at the system; the user copies the lines into a shell.
 */
#include "uinput_texts.h"

namespace corvane::uinput_texts {

// The single quotes keep the rule's own double quotes intact in the shell. sudo is on tee because
// a plain > redirection would open the file with the user's own rights. The 60- prefix matters:
// uaccess tags must be set before udev's later seat rules act on them.
QString ruleCommand()
{
    // static_node: the rule also reaches the /dev/uinput node that exists before the
    // module is loaded.
    return QStringLiteral("echo 'KERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\", "
                          "OPTIONS+=\"static_node=uinput\"' | sudo tee /etc/udev/rules.d/60-corvane-uinput.rules");
}

QString reloadCommand()
{
    // The order counts: the module provides the device, the reload makes udev read the new file,
    // and the trigger then applies it to the device already present. && stops at the first
    // failure.
    return QStringLiteral("sudo modprobe uinput && sudo udevadm control --reload-rules && "
                          "sudo udevadm trigger --sysname-match=uinput");
}

QString packageCommand()
{
    return QStringLiteral("sudo apt install steam-devices");
}

QString controllerRowDetail()
{
    return QStringLiteral("Can’t open /dev/uinput — give your user access once (a udev rule)");
}

QString firewallRowDetail()
{
    // Port 7777 is written into the text; firewallBullet and firewallCommand repeat it, so the
    // three must change together.
    return QStringLiteral("Doesn’t apply on Linux — if you run a firewall, allow TCP port 7777");
}

QString firewallBullet()
{
    return QStringLiteral("Windows Firewall doesn’t apply on Linux. If this PC runs a firewall, allow TCP "
                          "port 7777 — with ufw, for example:");
}

QString firewallCommand()
{
    return QStringLiteral("sudo ufw allow 7777/tcp");
}

QString controllerBullet()
{
    return QStringLiteral("Corvane creates a virtual Xbox 360 controller through the kernel’s uinput "
                          "device. Check its status on the Connect page.");
}

QString accessBullet()
{
    return QStringLiteral("/dev/uinput is usually writable only by root. Give your user access once "
                          "with a udev rule:");
}

QString reloadBullet()
{
    return QStringLiteral("Then make it apply now (or restart the PC), and start Corvane again:");
}

QString packageBullet()
{
    return QStringLiteral("Debian’s steam-devices package brings such a rule too (") + packageCommand()
           + QStringLiteral("); reload the same way.");
}

QString testersBullet()
{
    return QStringLiteral("To watch the controller respond, run evtest or jstest, or open a browser’s "
                          "gamepad tester page.");
}

QString keysBullet()
{
    return QStringLiteral("Keys come from a virtual keyboard device, so they need the same access to "
                          "/dev/uinput as the controller.");
}

QString keysHint()
{
    return QStringLiteral("Keys go to the window in focus. They come from a virtual keyboard, which needs "
                          "access to /dev/uinput — see Help if they don’t arrive.");
}

QString liveBanner()
{
    return QStringLiteral("Virtual Xbox 360 controller is live. Watch it respond with evtest, jstest or "
                          "a browser’s gamepad tester.");
}

QString outputsAvailable()
{
    return QStringLiteral("Virtual controllers, keyboard and mouse: available (uinput)");
}

QStringList outputsMissing()
{
    // Has to be printed after the [uinput] line it refers to. The commands stand on lines of their
    // own, indented by two spaces, with the rule before the reload that applies it.
    return {
        QStringLiteral("Virtual controllers, keyboard and mouse: not available — /dev/uinput can’t be "
                       "opened (see the [uinput] line above). Phones can still connect, but their input "
                       "goes nowhere."),
        QStringLiteral("To fix it once, give your user access to /dev/uinput with a udev rule:"),
        QStringLiteral("  ") + ruleCommand(),
        QStringLiteral("  (or install Debian’s steam-devices package: ") + packageCommand() + QStringLiteral(")"),
        QStringLiteral("then make it apply and start Corvane again:"),
        QStringLiteral("  ") + reloadCommand(),
    };
}

QString outputsFailed()
{
    return QStringLiteral("Virtual controllers: not available (see the [uinput] lines above)");
}

} // namespace corvane::uinput_texts
