#include "attempt_limiter.h"

#include <algorithm>

namespace corvane {

namespace {
// Addresses kept before full (idle) buckets are swept out.
constexpr std::size_t sweepAbove = 4096;
} // namespace

AttemptLimiter::AttemptLimiter(Rates rates) : m_rates(rates)
{
    m_clock.start();
}

AttemptLimiter::Bucket &AttemptLimiter::_bucket(const QHostAddress &peer)
{
    const qint64 now = m_clock.elapsed();
    const double perMs = 1.0 / double(std::max<qint64>(1, m_rates.refill.count()));
    if (m_buckets.size() > sweepAbove)
        std::erase_if(m_buckets, [&](const auto &entry) {
            return entry.second.tokens + double(now - entry.second.at) * perMs >= m_rates.burst;
        });
    auto [found, added] = m_buckets.try_emplace(peer.toString(), Bucket{double(m_rates.burst), now});
    Bucket &b = found->second;
    b.tokens = std::min(double(m_rates.burst), b.tokens + double(now - b.at) * perMs);
    b.at = now;
    return b;
}

bool AttemptLimiter::_take(const QHostAddress &peer, double cost)
{
    Bucket &b = _bucket(peer);
    if (b.tokens < cost)
        return false;
    b.tokens -= cost;
    return true;
}

void AttemptLimiter::penalise(const QHostAddress &peer)
{
    Bucket &b = _bucket(peer);
    // Never further below empty than one burst: the address is back within that time.
    b.tokens = std::max(-double(m_rates.burst), b.tokens - m_rates.wrongKeyCost);
}

} // namespace corvane
