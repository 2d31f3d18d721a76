#pragma once
// The texts of the Linux outputs (uinput) in one place: the set-up advice that the
// Connect and Help pages and the headless runner give, and the rows that say a
// Windows-only step does not apply. Shown only when the server runs the uinput outputs.
#include <QString>
#include <QStringList>

namespace corvane::uinput_texts {

// Installs the udev rule that gives the logged-in user access to /dev/uinput.
QString ruleCommand();
// Loads the module and makes udev apply the rule now.
QString reloadCommand();
// Debian's package that carries such a rule.
QString packageCommand();

// Connect page, controller row, when /dev/uinput cannot be opened.
QString controllerRowDetail();
// Connect page, firewall row.
QString firewallRowDetail();

// Help page.
QString firewallBullet();
QString firewallCommand();
QString controllerBullet();
QString accessBullet();
QString reloadBullet();
QString packageBullet();
QString testersBullet();
QString keysBullet();

// Key Mapping page hint while keys are sent.
QString keysHint();

// Test page banner while the controller is live.
QString liveBanner();

// Headless runner: the outputs line, and the advice lines when /dev/uinput cannot be
// opened.
QString outputsAvailable();
QStringList outputsMissing();
QString outputsFailed();

} // namespace corvane::uinput_texts
