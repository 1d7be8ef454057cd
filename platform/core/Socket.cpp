/*
 * Wraps one IPv4 TCP descriptor. Connect makes the socket, connects in non-blocking mode so that
 * the wait can be limited, and puts it back to blocking for Send and Recv. The set-up calls return
 * 0 or an errno value, while Send and Recv return -1 with errno set. The methods read the atomic
 * m_fd once into a local variable, and -1 there means no socket.
 */
#include "platform/core/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace vyra {

TcpSocket::~TcpSocket()
{
    Close();
}

// A dotted address is parsed directly; other text goes to the system resolver, which may block,
// and the first address it gives is used. Any resolver failure is reported as EHOSTUNREACH, since
// its own codes are not errno values.
int TcpSocket::ResolveIPv4(const std::string& host, in_addr* out)
{
    if (host.empty() || !out)
        return EINVAL;
    if (::inet_pton(AF_INET, host.c_str(), out) == 1)
        return 0;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return EHOSTUNREACH;
    *out = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
    ::freeaddrinfo(result);
    return 0;
}

// Closes a socket the object still holds, so calling it again does not leak a descriptor.
int TcpSocket::Create()
{
    Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    m_fd.store(fd);
    return 0;
}

int TcpSocket::SetNonBlocking(bool on)
{
    const int fd = m_fd.load();
    if (fd < 0)
        return EBADF;
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return errno;
    // Changes the one bit and keeps the other status flags, because F_SETFL replaces the whole
    // set.
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted != flags && ::fcntl(fd, F_SETFL, wanted) < 0)
        return errno;
    return 0;
}

int TcpSocket::StartConnect(const std::string& host, uint16_t port)
{
    const int fd = m_fd.load();
    if (fd < 0)
        return EBADF;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (const int error = ResolveIPv4(host, &address.sin_addr))
        return error;
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

// Tells how a non-blocking connect ended, once the socket has turned writable. Reading SO_ERROR
// also clears it, so the result must be kept: a second call would give 0.
int TcpSocket::ConnectError() const
{
    const int fd = m_fd.load();
    if (fd < 0)
        return EBADF;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
        return errno;
    return error;
}

int TcpSocket::Connect(const std::string& host, uint16_t port, int timeoutMs)
{
    if (const int error = Create())
        return error;
    int error = SetNonBlocking(true);
    if (!error) {
        error = StartConnect(host, port);
        // EINPROGRESS is the normal start of a non-blocking connect, not a failure. The socket
        // turns writable on success and on refusal alike, so ConnectError has to tell them apart.
        if (error == EINPROGRESS) {
            const int ready = WaitWritable(timeoutMs);
            error = ready > 0 ? ConnectError() : (ready == 0 ? ETIMEDOUT : EIO);
        }
    }
    if (!error)
        error = SetNonBlocking(false);
    // After a failure no half-connected socket is left behind; the caller may simply call Connect
    // again.
    if (error)
        Close();
    return error;
}

long TcpSocket::Send(const void* data, size_t size)
{
    const int fd = m_fd.load();
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE, which
        // would by default end the process.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent >= 0 || errno != EINTR)
            return static_cast<long>(sent);
    }
}

// The time limit applies to each wait for buffer space, not to the whole transfer, and matters
// only when the socket is non-blocking. On false, part of the data may already have been sent, and
// the caller is not told how much.
bool TcpSocket::SendAll(const void* data, size_t size, int timeoutMs)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const long sent = Send(p, size);
        if (sent > 0) {
            // send may take less than it was offered: of 10000 bytes with 4096 taken, the next
            // round offers the remaining 5904.
            p += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitWritable(timeoutMs) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

long TcpSocket::Recv(void* data, size_t size)
{
    const int fd = m_fd.load();
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    for (;;) {
        // For a non-zero size, 0 means the peer has finished sending; it is passed on as it is,
        // distinct from -1.
        const ssize_t got = ::recv(fd, data, size, 0);
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}

// Returns 1 when ready, 0 on time-out and -1 on failure; a negative timeoutMs waits without limit.
int PollFor(int fd, short events, int timeoutMs)
{
    if (fd < 0)
        return -1;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                      .count();
            // The time left is worked out anew after a signal: with a limit of 100 ms and an
            // interruption after 30, the next poll gets about 70. Past the deadline it is 0, which
            // still checks the descriptor once.
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd p { fd, events, 0 };
        const int r = ::poll(&p, 1, wait);
        // A hang-up or socket error also counts as ready, so the caller's next Recv, Send or
        // ConnectError reports the reason. POLLNVAL means the descriptor is not open.
        if (r > 0)
            return (p.revents & POLLNVAL) ? -1 : 1;
        if (r == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

int TcpSocket::WaitReadable(int timeoutMs) const
{
    return PollFor(m_fd.load(), POLLIN, timeoutMs);
}

int TcpSocket::WaitWritable(int timeoutMs) const
{
    return PollFor(m_fd.load(), POLLOUT, timeoutMs);
}

// Wakes a thread blocked in Recv or Send but keeps the descriptor open, so its number cannot be
// given to another file while that thread still uses it.
void TcpSocket::Shutdown()
{
    const int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void TcpSocket::Close()
{
    // The exchange hands the descriptor to exactly one caller. If two threads close at once, the
    // second gets -1 and does nothing, rather than closing a number that may have been reused.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

} // namespace vyra
