#pragma once
// How well a phone's connection answers: the round trip of the liveness pings the
// server sends every 2 seconds, and a band for it.
//
// Bands: good under 30 ms (Wi-Fi at home is typically 2–10 ms), fair under 100 ms, poor
// from 100 ms; "no answer" while a ping has waited half the ping interval for its pong
// (the phone is let go at the silence limit). A band gets worse as soon as a round trip
// crosses its limit, and better only once one is a fifth under it, so that a time that
// hovers at a limit does not flip the band at every ping.
#include <QString>

#include <optional>

namespace corvane {

enum class LinkBand { unknown, good, fair, poor, noAnswer };

struct PlayerLink {
    std::optional<int> ms; // the last round trip in whole milliseconds (at least 1)
    LinkBand band = LinkBand::unknown;
    bool operator==(const PlayerLink &) const = default;
};

namespace linkLimits {
inline constexpr int goodBelowMs = 30;
inline constexpr int fairBelowMs = 100;
inline constexpr double betterUnder = 0.8; // of the limit, to move to the better band
} // namespace linkLimits

// The band for a round trip, given the band before it.
LinkBand linkBand(int ms, LinkBand before);
// A round trip in whole milliseconds, at least 1.
int linkMs(double microseconds);
// What a player row shows: "12 ms", "no answer"; empty before the first answer.
QString linkText(const PlayerLink &link);
// "good", "fair", "poor", "no answer"; empty for unknown.
QString linkBandName(LinkBand band);
// The message that tells a phone its own link is linkMessage (wire_messages.h).

} // namespace corvane
