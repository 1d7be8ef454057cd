#pragma once

// The IPv4 addresses of the computer's network adapters (getifaddrs), the stand-in of the
// system's adapter list. Loopback and adapters that are down are left out. Tests can replace
// the list. Thread-safe.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace vyra {

struct NetAdapter {
    QString name; // interface name, e.g. "eth0"
    uint32_t address = 0; // IPv4, host byte order (192.168.1.10 is 0xC0A8010A)
    uint32_t netmask = 0; // host byte order
    bool multicast = false; // the interface can send multicast
};

QList<NetAdapter> NetAdapters();
// A replacement list for tests; an empty function restores the real one.
void SetNetAdaptersProbe(std::function<QList<NetAdapter>()> probe);

} // namespace vyra
