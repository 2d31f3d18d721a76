/*
 * Needs no setup around the run: arguments are decoded from the local 8-bit encoding and the
 * window is left as it is.
 */
#include "host_platform.h"

#include <QWidget>

namespace corvane::host {

struct ProcessSetup::Impl {};

ProcessSetup::ProcessSetup() : d(nullptr) {}
ProcessSetup::~ProcessSetup() = default;
void ProcessSetup::keepCom() {}

QStringList programArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void prepareWindow(QWidget &) {}

} // namespace corvane::host
