/*
 * Wraps the platform TCP socket in integer results and keeps a process-wide start count that the
 * socket calls themselves do not consult.
 */
#include "netsupport/KTZSocket.h"

#include <atomic>
#include <cerrno>
#include <sys/socket.h>

namespace CKTZ {

int CKTZSocket::Create()
{
    // A failed creation returns its error at once; otherwise the result is that of the switch to
    // non-blocking mode, which Connect relies on to return while the connection is still being
    // made.
    if (const int error = m_socket.Create())
        return error;
    return m_socket.SetNonBlocking(true);
}

int CKTZSocket::Connect(const std::string& host, uint16_t port)
{
    return m_socket.StartConnect(host, port);
}

int CKTZSocket::Send(const char* bytes, int count, int flags)
{
    (void)flags;
    if (!bytes || count <= 0)
        return -1;
    return int(m_socket.Send(bytes, size_t(count)));
}

int CKTZSocket::Recv(char* bytes, int count, int flags)
{
    (void)flags;
    if (!bytes || count <= 0)
        return -1;
    return int(m_socket.Recv(bytes, size_t(count)));
}

int CKTZSocket::Shutdown()
{
    m_socket.Shutdown();
    return 0;
}

int CKTZSocket::Close()
{
    m_socket.Close();
    return 0;
}

namespace {
std::atomic<int> g_startCount { 0 };
}

int SocketStartup()
{
    g_startCount.fetch_add(1);
    return 0;
}

bool SocketCleanup()
{
    int count = g_startCount.load();
    // A failed exchange reloads count, so the loop retries against the current value and stops at
    // zero; surplus cleanups never drive the count negative.
    while (count > 0 && !g_startCount.compare_exchange_weak(count, count - 1)) { }
    return true;
}

bool IsSocketStarted()
{
    return g_startCount.load() > 0;
}

bool GetSocketVersion(uint8_t& high, uint8_t& low)
{
    if (!IsSocketStarted())
        return false;
    high = 2;
    low = 2;
    return true;
}

} // namespace CKTZ
