/*
 * Turns a measured round trip into whole milliseconds, a quality band and the texts shown for
 * them. Nothing is remembered here: the caller hands in the band before, and its rank decides
 * whether the new time must clear the stricter limit.
 */
#include "player_link.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

LinkBand plainBand(double ms)
{
    return ms < linkLimits::goodBelowMs ? LinkBand::good : ms < linkLimits::fairBelowMs ? LinkBand::fair : LinkBand::poor;
}

// good < fair < poor; the others have no rank.
int rank(LinkBand band)
{
    switch (band) {
    case LinkBand::good: return 0;
    case LinkBand::fair: return 1;
    case LinkBand::poor: return 2;
    case LinkBand::unknown:
    case LinkBand::noAnswer: break;
    }
    return -1;
}

} // namespace

LinkBand linkBand(int ms, LinkBand before)
{
    const LinkBand now = plainBand(ms);
    // unknown and noAnswer rank -1, so the first time after either takes its plain band.
    if (rank(before) < 0 || rank(now) >= rank(before))
        return now;
    // Better than before: only as far as a time a fifth longer would still be.
    const LinkBand lenient = plainBand(ms / linkLimits::betterUnder);
    // With fair before, 28 ms counts as 35 and stays fair, while 23 ms counts as 28.75 and becomes
    // good.
    return rank(lenient) < rank(before) ? lenient : before;
}

int linkMs(double microseconds)
{
    // 400 microseconds would round to 0.
    return std::max(1, int(std::lround(microseconds / 1000.0)));
}

QString linkText(const PlayerLink &link)
{
    if (link.band == LinkBand::noAnswer)
        return QStringLiteral("no answer");
    if (!link.ms)
        return {};
    return QStringLiteral("%1 ms").arg(*link.ms);
}

QString linkBandName(LinkBand band)
{
    switch (band) {
    case LinkBand::good: return QStringLiteral("good");
    case LinkBand::fair: return QStringLiteral("fair");
    case LinkBand::poor: return QStringLiteral("poor");
    case LinkBand::noAnswer: return QStringLiteral("no answer");
    case LinkBand::unknown: break;
    }
    return {};
}

} // namespace corvane
