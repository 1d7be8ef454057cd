#pragma once

// The library's socket: an IPv4 TCP socket over the platform TcpSocket. Results are 0 or an
// errno-style code, as the library's callers expect of the platform's socket calls; Send and
// Recv return the byte count or -1.
//
// Threads: the owning client thread makes every call; Shutdown may come from any thread.

#include "platform/core/Socket.h"

#include <cstdint>
#include <string>

namespace CKTZ {

class CKTZSocket {
public:
    CKTZSocket() = default;
    virtual ~CKTZSocket() = default;
    CKTZSocket(const CKTZSocket&) = delete;
    CKTZSocket& operator=(const CKTZSocket&) = delete;

    // Closes an open socket first, then creates a non-blocking IPv4 stream socket.
    int Create();
    // Dotted IPv4 text, else the first address of a name look-up. A non-blocking connect
    // returns EINPROGRESS while it runs.
    int Connect(const std::string& host, uint16_t port);
    // -1 without a call for a null pointer or a count below 1.
    int Send(const char* bytes, int count, int flags);
    int Recv(char* bytes, int count, int flags);
    // 0 when no socket is open.
    int Shutdown();
    // Closes and marks closed in every case; 0 when none was open.
    int Close();
    int GetHandle() const { return m_socket.Handle(); }

    vyra::TcpSocket& Platform() { return m_socket; }

private:
    vyra::TcpSocket m_socket;
};

// Process-wide start-up count of the socket layer (nothing to start on POSIX; the count is
// kept for callers that pair SocketStartup and SocketCleanup). Thread-safe.
int SocketStartup();
bool SocketCleanup();
bool IsSocketStarted();
// 2.2 once started; false when not started.
bool GetSocketVersion(uint8_t& high, uint8_t& low);

} // namespace CKTZ
