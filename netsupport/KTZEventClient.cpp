/*
 * Drives one TCP connection from a thread of its own. Connect or Restart starts the thread; Run
 * then creates the socket, begins a non-blocking connect and turns poll results into handler
 * calls. Senders on other threads share the socket through m_ioMutex and m_linkDown, and
 * m_watchWrite carries their request for a write event into the loop. A later start makes a new
 * socket.
 */
#include "netsupport/KTZEventClient.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace CKTZ {

CKTZEventClient::~CKTZEventClient()
{
    // Joins the thread while the members Run uses still exist. Derived handlers are already gone
    // here, so a derived class closes in its own destructor, as CKTZHTTPClient does.
    CKTZBaseThread::Close();
}

bool CKTZEventClient::Connect(const std::string& host, uint16_t port)
{
    // One thread per object: while one exists it reads the peer, which must not change under it.
    if (HasThread() || IsRunning())
        return false;
    m_host = host;
    m_port = port;
    {
        std::lock_guard lock(m_ioMutex);
        m_linkDown = false;
    }
    return Start() == 2;
}

bool CKTZEventClient::Restart()
{
    if (!HasThread() && !IsRunning()) {
        std::lock_guard lock(m_ioMutex);
        m_linkDown = false; // a new socket is made
    }
    return Start() == 2;
}

bool CKTZEventClient::Close(uint32_t ms)
{
    (void)ms;
    CKTZBaseThread::Close();
    return true;
}

int CKTZEventClient::SendBytes(const char* bytes, int count)
{
    const int sent = m_socket.Send(bytes, count, 0);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN))
        WatchWrite();
    return sent;
}

void CKTZEventClient::CloseSocket()
{
    // The close and the flag share one lock, so a sender holding IoMutex sees either an open
    // socket or LinkDown.
    std::lock_guard lock(m_ioMutex);
    m_socket.Shutdown();
    m_socket.Close();
    m_linkDown = true;
}

int CKTZEventClient::PeekState()
{
    char byte;
    for (;;) {
        // Peeking leaves the byte for OnRecv. An orderly close shows as 0 only once the peer's
        // last bytes are read, so waiting data is delivered first.
        const ssize_t r = ::recv(m_socket.GetHandle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (r > 0)
            return 1;
        if (r == 0)
            return 0;
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : 0;
    }
}

unsigned CKTZEventClient::Run()
{
    if (m_fileMode) {
        while (IsRunning()) {
            OArrangeFile();
            OnRecvFile();
        }
        return 0;
    }
    {
        std::lock_guard lock(m_ioMutex);
        if (m_socket.Create() != 0) {
            Stop();
            return 1;
        }
    }
    if (m_delayedConnect) {
        for (int slept = 0; slept < 3000 && IsRunning(); slept += 100)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_delayedConnect = false;
    }
    const int error = m_socket.Connect(m_host, m_port);
    if (error != 0 && error != EINPROGRESS) {
        CloseSocket();
        Stop();
        return 1;
    }
    bool connected = false;
    while (IsRunning()) {
        pollfd p { m_socket.GetHandle(), POLLIN, 0 };
        // A connected socket is writable most of the time; asking for POLLOUT on every pass would
        // make poll return at once and spin the loop.
        if (!connected || m_watchWrite.load())
            p.events |= POLLOUT;
        const int ready = ::poll(&p, 1, 100);
        if (ready <= 0) {
            OnIdle();
            continue;
        }
        bool read = false, write = false, closed = false, connect = false;
        if (!connected) {
            if (p.revents & (POLLOUT | POLLERR | POLLHUP)) {
                if (m_socket.Platform().ConnectError() != 0) {
                    // The connect failed: the link is down before it was up.
                    CloseSocket();
                    OnDisconnect();
                    Stop();
                    return 1;
                }
                connected = true;
                connect = true;
                write = true;
            }
        } else if ((p.revents & POLLOUT) && m_watchWrite.exchange(false)) {
            write = true;
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const int state = connected ? PeekState() : -1;
            if (state == 1)
                read = true;
            else if (state == 0)
                closed = true;
        }
        if (read)
            OnRecv();
        if (write) {
            // Cleared before the handler, so a send inside OnSend that would block can arm it
            // again for the next pass.
            m_watchWrite.store(false);
            OnSend();
        }
        if (closed) {
            CloseSocket();
            OnDisconnect();
            return 0;
        }
        // OnSend has already run on this pass, and OnRecv may have, so neither can rely on
        // OnConnect having come first.
        if (connect)
            OnConnect();
        OnIdle();
    }
    CloseSocket();
    return 0;
}

} // namespace CKTZ
