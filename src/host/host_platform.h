#pragma once
// What the program does differently per OS around Qt; one file per OS.
#include <QStringList>

class QWidget;

namespace corvane::host {

// For the whole run: on Windows the parent's console and a single-threaded COM
// apartment; elsewhere the descriptor limit raised to what the system allows.
class ProcessSetup {
public:
    ProcessSetup();
    ~ProcessSetup();
    ProcessSetup(const ProcessSetup &) = delete;
    ProcessSetup &operator=(const ProcessSetup &) = delete;
    // The window could not be created: leave COM as it is at exit.
    void keepCom();

private:
    struct Impl;
    Impl *d;
};

// The program's name and arguments as Unicode text (on Windows from the UTF-16 command
// line; an argument that is not valid text becomes empty).
QStringList programArguments(int argc, char **argv);

// Where a lean headless program (corvane-headless) sits beside this one, replaces this
// process with it, same arguments, same process; returns only when there is none (or it
// cannot be started), and the server then runs in this process. Windows: returns at once.
void handOverToLeanHeadless(char **argv);

// Hides the window until its first frame has been drawn (Windows), and gives it the
// title bar that matches the user's app theme, following changes while it runs.
void prepareWindow(QWidget &window);

// Lets another process bring its window to the front (Windows only lets the program
// in the foreground do that): called before asking the running window to show itself.
void letOthersTakeForeground();

} // namespace corvane::host
