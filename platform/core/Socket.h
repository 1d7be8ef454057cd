#pragma once

// A TCP socket over POSIX: IPv4 name look-up, blocking or non-blocking connect, full sends
// (partial writes continued, EINTR retried, never SIGPIPE), poll-based waits, and a shutdown
// that another thread may call to wake a reader blocked in WaitReadable/Recv.
//
// Threads: one thread owns the object (Connect, Send, Recv, Close); Shutdown and Handle may be
// called from any thread while the owner is blocked. Close must not race with other calls.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct in_addr;

namespace vyra {

// poll() of one socket for events (POLLIN, POLLOUT) within timeoutMs (negative: no limit),
// EINTR continued: 1 ready (also on hang-up or error), 0 time-out, -1 failure or no socket.
int PollFor(int fd, short events, int timeoutMs);

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // IPv4 address of a dotted text or, failing that, the first address a look-up returns.
    // 0 on success, otherwise an errno-style code (EINVAL for an empty host, EHOSTUNREACH when
    // nothing resolves).
    static int ResolveIPv4(const std::string& host, in_addr* out);

    bool IsOpen() const { return m_fd.load() >= 0; }
    int Handle() const { return m_fd.load(); }

    // Closes an open socket first, then creates a fresh IPv4 stream socket. 0 or errno.
    int Create();
    // Sets or clears O_NONBLOCK. 0 or errno.
    int SetNonBlocking(bool on);

    // Creates the socket and connects within timeoutMs (negative: no limit of our own); the
    // socket is left blocking. 0 or errno (ETIMEDOUT when the time ran out).
    int Connect(const std::string& host, uint16_t port, int timeoutMs);
    // Starts a connect on a created, non-blocking socket. 0 when connected at once, EINPROGRESS
    // while it runs (wait for writability, then ConnectError), otherwise the error.
    int StartConnect(const std::string& host, uint16_t port);
    // The pending error of the socket (SO_ERROR): 0 once a connect has succeeded.
    int ConnectError() const;

    // One send (EINTR retried, MSG_NOSIGNAL): the bytes sent, or -1 with errno set.
    long Send(const void* data, size_t size);
    // Sends everything, waiting up to timeoutMs for each stall (negative: no limit). True when
    // all bytes went out.
    bool SendAll(const void* data, size_t size, int timeoutMs);
    // One recv (EINTR retried): bytes read, 0 on an orderly close, -1 with errno set.
    long Recv(void* data, size_t size);

    // poll() for readability / writability: 1 ready (also on hang-up or error), 0 time-out,
    // -1 failure or closed. timeoutMs < 0 waits without limit.
    int WaitReadable(int timeoutMs) const;
    int WaitWritable(int timeoutMs) const;

    // shutdown(2) both ways; wakes a thread blocked on this socket. Any thread.
    void Shutdown();
    // Closes the handle; the object is closed afterwards. Owner thread only.
    void Close();

private:
    std::atomic<int> m_fd { -1 };
};

} // namespace vyra
