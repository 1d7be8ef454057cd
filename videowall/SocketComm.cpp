/*
 * Opens, reads, writes and closes one IPv4 socket, and runs the thread that turns its input into
 * events. ConnectTo or CreateSocket stores the descriptor in m_fd, WatchComm starts Run, and Run
 * loops over ReadComm and passes stream bytes or datagram bodies to Deliver, which feeds the
 * framing and reports through SetLastText and OnEvent. Writers share m_fd with that thread, and
 * both sides use the peer list under its mutex. Stopping follows a fixed order: set the flag, shut
 * the socket down to wake the thread, join it, then close the descriptor.
 */
#include "videowall/SocketComm.h"

#include "platform/core/Text.h"
#include "platform/core/Trace.h"

#include "platform/core/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>

CSocketComm::~CSocketComm()
{
    // By now the derived part is destroyed and its overrides no longer run, so a derived class
    // whose OnEvent or SetLastText matters has to call StopComm in its own destructor.
    StopComm();
}

namespace {

sockaddr_in ToSockaddr(const SocketAddress& a)
{
    sockaddr_in s {};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.Port());
    s.sin_addr.s_addr = htonl(a.Address());
    return s;
}

SocketAddress FromSockaddr(const sockaddr_in& s)
{
    SocketAddress a;
    a.Set(ntohl(s.sin_addr.s_addr), ntohs(s.sin_port), AF_INET);
    return a;
}

using vyra::PollFor;

bool SetFlag(int fd, int level, int option)
{
    const int on = 1;
    return ::setsockopt(fd, level, option, &on, sizeof on) == 0;
}

// Connects in non-blocking mode so that the wait can be bounded, then puts the old flags back. On
// failure the flags may stay changed, so the caller has to close the descriptor.
bool ConnectWithin(int fd, const sockaddr_in& to, int ms, const std::atomic<bool>& ended)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        error = errno;
        if (error == EINPROGRESS || error == EINTR) {
            // In slices, so that a stop ends the wait.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            int ready = 0;
            while (!ready && !ended.load()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                                      .count();
                if (left <= 0)
                    break;
                // With 120 ms left the waits are 50, 50 and 20 ms, so a raised ended flag is
                // noticed within about 50 ms. A negative result also leaves the loop.
                ready = PollFor(fd, POLLOUT, int(std::min<long long>(left, 50)));
            }
            socklen_t length = sizeof error;
            // Writable does not mean connected: a refused connection wakes the poll too, and only
            // SO_ERROR tells the two apart. It overwrites error, leaving 0 on success; a wait cut
            // short by ended counts as a time-out.
            if (ready <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = ready == 0 ? ETIMEDOUT : EIO;
        }
    }
    return error == 0 && ::fcntl(fd, F_SETFL, flags) == 0;
}

} // namespace

int CSocketComm::GetLocalHostName(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return EINVAL;
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return errno;
    std::string result = name;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) == 0 && found) {
        if (found->ai_canonname && *found->ai_canonname)
            result = found->ai_canonname;
        ::freeaddrinfo(found);
    }
    if (result.size() + 1 > size)
        return ENOBUFS;
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    return 0;
}

int CSocketComm::GetLocalHostAddress(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return EINVAL;
    char name[256] = {};
    if (const int error = GetLocalHostName(name, sizeof name))
        return error;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return EHOSTUNREACH;
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const uint32_t a = ntohl(in->sin_addr.s_addr);
    ::freeaddrinfo(found);
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u.%u.%u.%u", (a >> 24) & 0xFF,
        (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    if (size_t(length) + 1 > size)
        return ENOBUFS;
    std::memcpy(buffer, text, size_t(length) + 1);
    return 0;
}

int CSocketComm::AcceptConnection(int listening)
{
    if (PollFor(listening, POLLIN, -1) <= 0)
        return -1;
    for (;;) {
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

void CSocketComm::CloseSocketHandle(int handle)
{
    if (handle < 0)
        return;
    ::shutdown(handle, SHUT_RDWR);
    ::close(handle);
}

bool CSocketComm::SetServer(bool server)
{
    if (IsReceiving())
        return true;
    m_server = server;
    return false;
}

bool CSocketComm::SetAddressHeader(bool header)
{
    // Run samples this flag once to size its buffer, while ReadComm reads it on each call; a
    // change under a running thread would make the two disagree about the header.
    if (IsReceiving())
        return true;
    m_addressHeader = header;
    return false;
}

bool CSocketComm::ConnectTo(const QString& host, const QString& service, int family, int type)
{
    (void)family; // IPv4 only, as the address type is
    if (IsOpen())
        return false;
    const auto started = std::chrono::steady_clock::now();
    // Set in advance, so that the early returns up to the look-up report it; the later steps
    // replace the value as they get further.
    m_connectFailure = int(ConnectFailure::HostNotFound);
    const uint16_t port = ParsePort(service);
    if (host.isEmpty() || port == 0)
        return false;
    // The look-up counts against the connect's deadline.
    bool timedOut = false;
    if (m_connectEnded.load())
        return false;
    const uint32_t address = ResolveWithin(host, kConnectTimeoutMs, &timedOut, &m_connectEnded);
    if (address == 0xFFFFFFFFu) {
        if (timedOut)
            m_connectFailure = int(ConnectFailure::LookupTimedOut);
        return false;
    }
    SocketAddress peer;
    peer.Set(address, port, AF_INET);
    // A look-up that took 1200 ms leaves 3800 of the 5000 ms for the connect.
    const int left = int(kConnectTimeoutMs
        - std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started)
              .count());
    m_connectFailure = int(ConnectFailure::NoAnswer);
    if (left <= 0)
        return false;
    const bool datagram = type == kDatagram;
    const int fd = ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The local end: any local address (not the host name's, which may be a loopback alias
    // on this platform) and a free port.
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || !ConnectWithin(fd, ToSockaddr(peer), left, m_connectEnded)) {
        CloseSocketHandle(fd);
        return false;
    }
    m_connectFailure = int(ConnectFailure::None);
    {
        std::lock_guard lock(m_peersMutex);
        m_peer = peer;
    }
    m_datagram = datagram;
    // Stored last: IsOpen turns true here, and by then the peer and the socket type are in place
    // for a thread that sees the descriptor.
    m_fd.store(fd);
    return true;
}

bool CSocketComm::CreateSocket(
    const QString& host, const QString& service, int family, int type, unsigned options)
{
    (void)family;
    if (IsOpen())
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(ParsePort(service));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!host.isEmpty()) {
        const uint32_t resolved = ResolveAddress(host);
        // 0xFFFFFFFF means both a failed look-up and the real broadcast address, so the text
        // itself decides which one it is.
        if (resolved == 0xFFFFFFFFu && host != QLatin1String("255.255.255.255"))
            return false;
        address.sin_addr.s_addr = htonl(resolved);
    }
    const bool datagram = type == kDatagram;
    const int fd = ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Once a step fails, ok skips the rest. The options come before bind because SO_REUSEADDR has
    // to be set when bind checks the address.
    bool ok = !(options & kReuseAddress) || SetFlag(fd, SOL_SOCKET, SO_REUSEADDR);
    ok = ok && (!datagram || !(options & kBroadcast) || SetFlag(fd, SOL_SOCKET, SO_BROADCAST));
    ok = ok && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ok = ok && (datagram || ::listen(fd, SOMAXCONN) == 0);
    if (!ok) {
        CloseSocketHandle(fd);
        return false;
    }
    m_datagram = datagram;
    m_fd.store(fd);
    return true;
}

bool CSocketComm::Membership(const QString& group, bool join)
{
    const int fd = m_fd.load();
    const uint32_t address = ResolveAddress(group);
    if (fd < 0 || !m_datagram.load() || address == 0xFFFFFFFFu)
        return false;
    if (join) {
        const int ttl = kMulticastTtl;
        if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0)
            return false;
    }
    ip_mreq request {};
    request.imr_multiaddr.s_addr = htonl(address);
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return ::setsockopt(fd, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &request,
               sizeof request)
        == 0;
}

bool CSocketComm::JoinGroup(const QString& group)
{
    return Membership(group, true);
}

bool CSocketComm::LeaveGroup(const QString& group)
{
    return Membership(group, false);
}

bool CSocketComm::GetLocalAddress(SocketAddress& address) const
{
    sockaddr_in s {};
    socklen_t length = sizeof s;
    const int fd = m_fd.load();
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&s), &length) != 0)
        return false;
    address = FromSockaddr(s);
    return true;
}

// Asks the system about the connected socket, while PeerAddress returns the copy kept by ConnectTo
// or AcceptOne, which outlives the socket. On failure address is left untouched.
bool CSocketComm::GetPeerAddress(SocketAddress& address) const
{
    sockaddr_in s {};
    socklen_t length = sizeof s;
    const int fd = m_fd.load();
    if (fd < 0 || ::getpeername(fd, reinterpret_cast<sockaddr*>(&s), &length) != 0)
        return false;
    address = FromSockaddr(s);
    return true;
}

SocketAddress CSocketComm::PeerAddress() const
{
    std::lock_guard lock(m_peersMutex);
    return m_peer;
}

std::vector<SocketAddress> CSocketComm::Peers() const
{
    std::lock_guard lock(m_peersMutex);
    return m_peers;
}

bool CSocketComm::WatchComm()
{
    // A thread that has ended by itself stays joinable, so after a lost link StopComm has to run
    // before a new WatchComm succeeds.
    if (m_thread.joinable() || !IsOpen())
        return false;
    m_stopping = false;
    m_shut = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CSocketComm::ShutdownLink()
{
    // Set before the shutdown, because the thread it wakes reads this flag to decide whether a
    // datagram socket goes on.
    m_shut = true;
    const int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR); // also wakes a datagram or listening socket's wait
}

void CSocketComm::StopComm()
{
    m_stopping = true;
    ShutdownLink();
    if (m_thread.joinable()) {
        // StopComm was called from a handler on the receive thread, which cannot join itself. Run
        // still reads members on its way out, so the object has to outlive it.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
    // Closing after the join keeps the descriptor number from being reused by another socket while
    // the thread may still read from it.
    CloseComm();
    std::lock_guard lock(m_peersMutex);
    m_peers.clear();
}

void CSocketComm::CloseComm()
{
    CloseSocketHandle(m_fd.exchange(-1));
    m_datagram = false;
}

int CSocketComm::ReadComm(char* buffer, int size, int ms)
{
    if (!buffer || size <= 0)
        return 0;
    if (PollFor(m_fd.load(), POLLIN, ms) <= 0)
        return -1;
    if (m_datagram.load() || m_addressHeader.load())
        return ReadDatagram(buffer, size);
    for (;;) {
        const ssize_t got = ::recv(m_fd.load(), buffer, size_t(size), 0);
        if (got < 0 && errno == EINTR)
            continue;
        return got > 0 ? int(got) : -1;
    }
}

int CSocketComm::ReadDatagram(char* buffer, int size)
{
    const int fd = m_fd.load();
    sockaddr_in from {};
    socklen_t length = sizeof from;
    if (!m_addressHeader.load()) {
        const ssize_t got
            = ::recvfrom(fd, buffer, size_t(size), 0, reinterpret_cast<sockaddr*>(&from), &length);
        return got > 0 ? int(got) : -1;
    }
    if (size < kHeaderSize) {
        errno = EFAULT;
        return -1;
    }
    // The body goes behind the space kept for the address: 100 bytes received are returned as 116,
    // and an empty datagram as 16.
    const ssize_t got = ::recvfrom(fd, buffer + kHeaderSize, size_t(size - kHeaderSize), 0,
        reinterpret_cast<sockaddr*>(&from), &length);
    const int error = errno;
    // A shut-down socket reads 0 bytes from nobody: that is no empty datagram.
    bool heard = got >= 0 && length >= sizeof(sockaddr_in) && from.sin_family == AF_INET;
    SocketAddress sender = heard ? FromSockaddr(from) : SocketAddress();
    if (!heard && got > 0 && !m_datagram.load()) {
        sender = PeerAddress(); // a stream names no sender: its peer sent it
        heard = true;
    }
    if (heard)
        std::memcpy(buffer, sender.Bytes().data(), kHeaderSize);
    {
        std::lock_guard lock(m_peersMutex);
        if (heard) {
            // Removing before appending keeps one entry per peer with the latest heard last: with
            // A and B listed, a datagram from A gives B, A.
            std::erase(m_peers, sender);
            m_peers.push_back(sender);
        } else if (got < 0 && (error == ECONNRESET || error == ECONNREFUSED)
            && m_peers.size() == 1) {
            // These errors do not say which peer they concern, so the list is changed only when it
            // has a single entry.
            m_peers.clear();
        }
    }
    errno = error;
    return heard ? int(got) + kHeaderSize : -1;
}

int CSocketComm::WriteComm(const char* data, int length, int ms)
{
    const int fd = m_fd.load();
    if (fd < 0 || !data || length <= 0)
        return 0;
    if (m_datagram.load() || m_addressHeader.load())
        return WriteDatagram(data, length, ms);
    // 0 tells the caller that nothing went out; -1 from the loop below can follow a partial send,
    // after which a new message would land inside the broken one.
    if (PollFor(fd, POLLOUT, ms) <= 0)
        return 0;
    // Every byte goes out: a short send is continued, never left half-sent on a link.
    int sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(fd, data + sent, size_t(length - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        sent += int(n);
        // If 6000 of 10000 bytes went out, the loop polls again with the full ms before sending
        // the other 4000, so ms applies to each poll, not to the whole call.
        if (sent < length && PollFor(fd, POLLOUT, ms) <= 0)
            return -1;
    }
    return sent;
}

int CSocketComm::SendTo(int fd, const SocketAddress& to, const char* data, int length, int ms)
{
    const int ready = PollFor(fd, POLLOUT, ms);
    if (ready <= 0)
        return ready;
    const sockaddr_in s = ToSockaddr(to);
    for (;;) {
        const ssize_t n = ::sendto(fd, data, size_t(length), MSG_NOSIGNAL,
            reinterpret_cast<const sockaddr*>(&s), sizeof s);
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? -1 : int(n);
    }
}

int CSocketComm::WriteDatagram(const char* data, int length, int ms)
{
    const int fd = m_fd.load();
    if (!m_addressHeader.load()) {
        const int ready = PollFor(fd, POLLOUT, ms);
        if (ready <= 0)
            return ready;
        const ssize_t n = ::send(fd, data, size_t(length), MSG_NOSIGNAL);
        return n < 0 ? -1 : int(n);
    }
    if (length < kHeaderSize) {
        errno = EFAULT;
        return -1;
    }
    SocketAddress to;
    // The header has the layout that ReadDatagram writes, so a received buffer can be sent back as
    // it is to answer its sender.
    to.Load(reinterpret_cast<const unsigned char*>(data));
    const char* body = data + kHeaderSize;
    const int count = length - kHeaderSize;
    if (to.Address() != 0xFFFFFFFFu)
        return SendTo(fd, to, body, count, ms);
    // To every peer heard from; a peer that cannot be reached is forgotten.
    for (const SocketAddress& peer : Peers()) {
        // Only a negative result drops the peer; 0, a socket not ready in time, keeps it. The loop
        // runs over a copy, so erasing from m_peers does not disturb it.
        if (SendTo(fd, peer, body, count, ms) < 0) {
            std::lock_guard lock(m_peersMutex);
            std::erase(m_peers, peer);
        }
    }
    return count;
}

bool CSocketComm::AcceptOne()
{
    const int listening = m_fd.load();
    const int accepted = AcceptConnection(listening);
    if (accepted < 0) {
        if (IsOpen() && !m_stopping.load())
            OnEvent(EventAcceptFailed, SocketAddress());
        return false;
    }
    int expected = listening;
    // Swaps the listening descriptor for the accepted one only if m_fd still holds it. CloseComm
    // may have put -1 there, and storing over that would reopen a closed object.
    if (!m_fd.compare_exchange_strong(expected, accepted)) {
        CloseSocketHandle(accepted); // closed meanwhile
        return false;
    }
    CloseSocketHandle(listening);
    SocketAddress peer;
    GetPeerAddress(peer);
    {
        std::lock_guard lock(m_peersMutex);
        m_peer = peer;
    }
    OnEvent(EventAccepted, peer);
    return true;
}

bool CSocketComm::Deliver(const char* bytes, int length, const SocketAddress& from)
{
    QList<QByteArray> payloads;
    const bool ok = m_frames.Feed(bytes, length, payloads);
    for (const QByteArray& payload : payloads) {
        // The text is set before its event, so a handler finds the payload in place. One read can
        // give none, one or several, and those Feed returned are reported even when it failed.
        SetLastText(QString::fromUtf8(payload));
        OnEvent(EventData, from);
    }
    if (ok)
        return true;
    vyra::Trace(QStringLiteral("Video wall %1: message over %2 bytes, link closed")
                    .arg(m_traceName.isEmpty() ? QStringLiteral("link") : m_traceName)
                    .arg(kMaxMessage));
    // The loss is reported here because Run returns at once when Deliver gives false, without an
    // event of its own.
    ShutdownLink();
    OnEvent(EventAbandoned, from);
    return false;
}

void CSocketComm::Run()
{
    const bool header = m_addressHeader.load();
    std::vector<char> chunk(size_t(kReadSize + (header ? kHeaderSize : 0)));
    if (m_server.load() && !header && !m_datagram.load()) {
        if (!AcceptOne())
            return;
    }
    const SocketAddress peer = PeerAddress();
    while (IsOpen() && !m_stopping.load()) {
        const int got = ReadComm(chunk.data(), int(chunk.size()), -1);
        if (got < 0) {
            // A requested stop wakes the read the same way as a lost link; checking first keeps it
            // from being reported as one.
            if (m_stopping.load() || !IsOpen())
                return;
            if (header) {
                std::lock_guard lock(m_peersMutex);
                std::erase(m_peers, peer);
            }
            OnEvent(EventAbandoned, peer);
            // A datagram socket goes on reading, unless it was shut down; a stream has ended.
            if (!m_datagram.load() || m_shut.load())
                return;
            continue;
        }
        if (!header) {
            if (!Deliver(chunk.data(), got, peer))
                return;
            continue;
        }
        SocketAddress from;
        from.Load(reinterpret_cast<const unsigned char*>(chunk.data()));
        // 16 bytes are the address alone, meaning an empty datagram; there is nothing to feed to
        // the framing.
        if (got == kHeaderSize)
            OnEvent(EventZeroLength, from);
        else if (!Deliver(chunk.data() + kHeaderSize, got - kHeaderSize, from))
            return;
    }
}
