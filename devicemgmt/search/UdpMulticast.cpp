/*
 * Drives one IPv4 datagram socket through the POSIX calls. Open comes first, then JoinOn for
 * multicast, then SendTo, and Wait before Receive. The methods share the descriptor m_fd, where -1
 * means closed, and those that use the socket report failure in that state. Addresses and ports
 * are swapped to network order just before a system call and back just after it.
 */
#include "devicemgmt/search/UdpMulticast.h"

#include "devicemgmt/search/LanSearchWire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Endpoint(uint32_t address, uint16_t port)
{
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    sa.sin_port = htons(port);
    return sa;
}

} // namespace

bool UdpMulticast::Open(uint32_t bindAddress, uint16_t port, QString* error)
{
    // Opening again drops the earlier socket together with its group memberships.
    Close();
    auto fail = [&](const char* what) {
        // The text is built before Close, because closing may overwrite errno.
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
        Close();
        return false;
    };
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_fd < 0)
        return fail("socket");
    // Must be set before bind, where it takes effect; it lets several sockets on this machine
    // share the search port.
    const int one = 1;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        return fail("SO_REUSEADDR");
#ifdef IP_MULTICAST_ALL
    // On Linux a socket bound to the wildcard address otherwise also receives groups that other
    // sockets on the machine joined.
    const int zero = 0;
    ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero);
#endif
    const sockaddr_in sa = Endpoint(bindAddress, port);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return fail("bind");
    return true;
}

void UdpMulticast::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// Tells which port the system picked when Open was given 0; 0 here means closed or failed.
uint16_t UdpMulticast::LocalPort() const
{
    sockaddr_in sa {};
    socklen_t len = sizeof sa;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return 0;
    return ntohs(sa.sin_port);
}

// Memberships add up over several calls, but a socket has one outgoing interface, so multicast
// leaves by the adapter of the latest call. The chain stops at the first option that fails, and
// those set before it stay set.
bool UdpMulticast::JoinOn(uint32_t group, uint32_t adapter)
{
    if (m_fd < 0)
        return false;
    const unsigned char loop = 0;
    const int ttl = 1;
    in_addr iface {};
    iface.s_addr = htonl(adapter);
    ip_mreq mreq {};
    mreq.imr_multiaddr.s_addr = htonl(group);
    mreq.imr_interface.s_addr = htonl(adapter);
    return ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0
        && ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0
        && ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface) == 0
        && ::setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) == 0;
}

bool UdpMulticast::SendTo(uint32_t address, uint16_t port, const uint8_t* data, size_t length)
{
    if (m_fd < 0)
        return false;
    const sockaddr_in sa = Endpoint(address, port);
    return ::sendto(m_fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa),
               sizeof sa)
        == ssize_t(length);
}

int UdpMulticast::Wait(int ms)
{
    if (m_fd < 0)
        return -1;
    pollfd p { m_fd, POLLIN, 0 };
    // poll takes a negative time as endless, so it becomes 0, a plain check.
    const int n = ::poll(&p, 1, ms < 0 ? 0 : ms);
    if (n < 0)
        return errno == EINTR ? 0 : -1;
    // An error pending on the socket also wakes poll and gives 1; the following Receive then
    // returns -1.
    return n > 0 ? 1 : 0;
}

// Does not block, even if the datagram that woke Wait is gone. A datagram longer than capacity is
// cut to it, and an empty one gives 0, which is not an error.
int UdpMulticast::Receive(uint8_t* buffer, size_t capacity, uint32_t* fromAddress, uint16_t* fromPort)
{
    if (m_fd < 0)
        return -1;
    sockaddr_in sa {};
    socklen_t len = sizeof sa;
    const ssize_t n = ::recvfrom(
        m_fd, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0)
        return -1;
    if (fromAddress)
        *fromAddress = ntohl(sa.sin_addr.s_addr);
    if (fromPort)
        *fromPort = ntohs(sa.sin_port);
    return int(n);
}

uint32_t UdpMulticast::ParseAddress(const QString& dotted)
{
    if (!lansearch::IsValidIPv4(dotted))
        return 0;
    const auto b = lansearch::DottedToBytes(dotted);
    // The first byte ends up on top: 224 gives 0xE0 there, and its upper four bits are the 0xE
    // that IsMulticast looks for.
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
