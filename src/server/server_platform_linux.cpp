#include "server_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

QString defaultSystemDir()
{
    return {};
}

QString programFileName(const QString &name)
{
    return name;
}

bool isTerminal(std::FILE *stream)
{
    return isatty(fileno(stream)) != 0;
}

QString packagedUinputRulePath()
{
    return QStringLiteral("/usr/lib/udev/rules.d/60-corvane-uinput.rules");
}

bool hasWindowsFirewall()
{
    return false;
}

bool configureBeaconSocket(qintptr descriptor)
{
    const int ttl = 1;
    const int on = 1;
    const int fd = static_cast<int>(descriptor);
    // The second call runs only if the first succeeds, so true means both options are set.
    return setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0
           && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

void keepOwnerOnly(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    const QByteArray name = QFile::encodeName(file.absoluteFilePath());
    // Created with no access for anyone else, so that no moment exists in which the
    // key could be read; an older file is narrowed the same way.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

int descriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    // The comparison is made in rlim_t, so a huge limit is capped before the cast to int: 1024
    // stays 1024, 5000000 becomes 1048576.
    return int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

} // namespace corvane
