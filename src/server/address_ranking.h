#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

// One network interface as the system lists it: its name and its IPv4 addresses.
struct InterfaceAddresses {
    QString name;
    QStringList addresses;
};

// How likely an address is to be on the same home network as a phone: 30, 20, 10 or 0.
int ipScore(const QString &ip);

// True for adapters a phone cannot reach (hypervisor switches, tunnels, loopback).
// Takes the name already in lower case.
bool isVirtualAdapter(const QString &lowerCaseName);

// The usable addresses, best first; equal scores keep the listed order.
QStringList rankLocalIps(const std::vector<InterfaceAddresses> &interfaces);

// The system's interfaces, ranked; empty when the listing fails.
QStringList listLocalIps();

} // namespace corvane
