/*
 * Finds the IPv4 addresses under which a phone can probably reach this PC, best first.
 * listLocalIps collects them from the running network interfaces and hands them to rankLocalIps,
 * which drops virtual adapters, scores the rest with ipScore and sorts. The ranking works on plain
 * names and texts, so it runs without asking the system.
 */
#include "address_ranking.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>
#include <array>

namespace corvane {

int ipScore(const QString &ip)
{
    if (ip.startsWith(QLatin1String("192.168.")))
        return 30;
    if (ip.startsWith(QLatin1String("10.")))
        return 20;
    if (ip.startsWith(QLatin1String("172."))) {
        const QStringList parts = ip.split(QLatin1Char('.'));
        bool ok = false;
        const int second = parts.size() > 1 ? parts[1].toInt(&ok, 10) : 0;
        if (ok && second >= 16 && second <= 31)
            return 10;
    }
    // A zero only sorts the address last; rankLocalIps still lists it.
    return 0;
}

bool isVirtualAdapter(const QString &name)
{
    static const std::array<QLatin1String, 9> anywhere = {
        QLatin1String("loopback"), QLatin1String("pseudo"),    QLatin1String("vmware"),
        QLatin1String("virtualbox"), QLatin1String("vbox"),    QLatin1String("hyper-v"),
        QLatin1String("teredo"),   QLatin1String("isatap"),    QLatin1String("6to4"),
    };
    if (name.startsWith(QLatin1String("vethernet")))
        return true;
    // The comparison is case-sensitive, hence the lower-case name the caller must pass.
    return std::any_of(anywhere.begin(), anywhere.end(),
                       [&](QLatin1String word) { return name.contains(word); });
}

QStringList rankLocalIps(const std::vector<InterfaceAddresses> &interfaces)
{
    struct Candidate {
        QString ip;
        int score;
    };
    std::vector<Candidate> candidates;
    for (const InterfaceAddresses &iface : interfaces) {
        if (isVirtualAdapter(iface.name.toLower()))
            continue;
        for (const QString &ip : iface.addresses) {
            if (QHostAddress(ip).isLoopback())
                continue;
            candidates.push_back({ip, ipScore(ip)});
        }
    }
    // Only a stable sort keeps equal scores in the system's order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    QStringList ranked;
    for (const Candidate &c : candidates)
        ranked << c.ip;
    return ranked;
}

QStringList listLocalIps()
{
    std::vector<InterfaceAddresses> interfaces;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        if (!iface.isValid() || !(iface.flags() & QNetworkInterface::IsUp))
            continue;
        InterfaceAddresses entry;
        entry.name = iface.humanReadableName();
        for (const QNetworkAddressEntry &address : iface.addressEntries()) {
            const QHostAddress ip = address.ip();
            // Link-local addresses (169.254.x.x) are self-assigned, typically when no DHCP server
            // answered.
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal())
                continue;
            entry.addresses << ip.toString();
        }
        // An interface left without addresses is harmless: it adds no candidate.
        interfaces.push_back(std::move(entry));
    }
    return rankLocalIps(interfaces);
}

} // namespace corvane
