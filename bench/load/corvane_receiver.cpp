#include "corvane_receiver.h"

#include <QDir>
#include <QFileInfo>

namespace corvane::bench {

std::optional<std::pair<int, std::uint32_t>> updateOf(const std::string &line)
{
    const std::size_t at = line.find("\"report\":\"");
    if (at == std::string::npos || line.find("vigem_target_x360_update") == std::string::npos)
        return std::nullopt;
    const std::string hex = line.substr(at + 10, 24);
    if (hex.size() < 24)
        return std::nullopt;
    auto word = [&](int byte) { return std::stoi(hex.substr(byte * 2 + 2, 2) + hex.substr(byte * 2, 2), nullptr, 16); };
    const int lx = word(4);
    const int rx = word(8);
    return std::pair{rx / 64, std::uint32_t((rx % 64) << 15 | lx)};
}

// The trace on a memory file system when there is one: the stand-ins write a line per
// call, and a disk file system's journal would add its own cost to every message.
QString workTemplate()
{
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        return QStringLiteral("/dev/shm/corvane_ws_load-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/corvane_ws_load-XXXXXX");
}

} // namespace corvane::bench
