#include "host_platform.h"

#include <climits>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace corvane::host {

struct ProcessSetup::Impl {};

// Each connection takes a descriptor. The usual soft limit (1024) is far below what the
// system allows this process (the hard limit); a few hundred connections that send
// nothing must not use up what a phone needs to get in.
ProcessSetup::ProcessSetup() : d(nullptr)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}
ProcessSetup::~ProcessSetup() = default;
void ProcessSetup::keepCom() {}

QStringList programArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void handOverToLeanHeadless(char **argv)
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    std::string lean(self, std::size_t(length));
    lean.erase(lean.rfind('/') + 1);
    lean += "corvane-headless";
    if (::access(lean.c_str(), X_OK) == 0)
        ::execv(lean.c_str(), argv);
}

void prepareWindow(QWidget &) {}

// The desktop decides (focus stealing prevention); nothing to hand over.
void letOthersTakeForeground() {}

} // namespace corvane::host
