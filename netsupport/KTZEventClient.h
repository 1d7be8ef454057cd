#pragma once

// An event-driven TCP client on a thread of its own. The thread connects without blocking and
// then waits in 100 ms slices (poll) for the socket; derived classes react in the handlers,
// which all run on the client's thread:
//   OnConnect  the connection is up            OnRecv        bytes (or the close) can be read
//   OnSend     writing is possible again       OnDisconnect  the peer closed or the link broke
//   OnIdle     after every pass of the loop
// Writability is reported once after the connect and then only after a send that would have
// blocked (WatchWrite), never on every pass.
// File mode (set by a derived class) calls OArrangeFile and OnRecvFile in turns instead.
//
// Threads: Connect, Restart and Close belong to the owner's thread. Close stops the loop and
// joins within about 100 ms plus the running handler.

#include "netsupport/KTZBaseThread.h"
#include "netsupport/KTZSocket.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace CKTZ {

class CKTZEventClient : public CKTZBaseThread {
public:
    CKTZEventClient() = default;
    ~CKTZEventClient() override;

    // Stores host and port and starts the thread; true only when a new thread was started.
    bool Connect(const std::string& host, uint16_t port);
    // Starts the thread again with the stored host and port.
    bool Restart();
    // Clears the running flag and joins the thread (ms is the time the loop is expected to
    // need; the thread is always joined, never left running on the object). True.
    bool Close(uint32_t ms);
    using CKTZBaseThread::Close;

    const std::string& Host() const { return m_host; }
    uint16_t Port() const { return m_port; }

protected:
    unsigned Run() override;

    virtual void OnConnect() { }
    virtual void OnRecv() { }
    virtual void OnSend() { }
    virtual void OnDisconnect() { }
    virtual void OnIdle() { }
    virtual void OnRecvFile() { }
    virtual void OArrangeFile() { }
    virtual void OnDisfile() { }

    // Asks for one OnSend when the socket can take bytes again (after EAGAIN). Any thread.
    void WatchWrite() { m_watchWrite.store(true); }
    // Sends on the client's socket; EAGAIN arms WatchWrite. The bytes sent or -1. Callers on
    // other threads hold IoMutex().
    int SendBytes(const char* bytes, int count);

    CKTZSocket m_socket;
    bool m_fileMode = false;
    bool m_delayedConnect = false;

    // Held by Run while it closes the socket; a thread that sends from outside the client
    // thread holds it around the send, so the socket is never closed under it.
    std::recursive_mutex& IoMutex() { return m_ioMutex; }
    // True from the moment the loop closed the socket (peer close, failed connect, stop) until
    // the next Connect or Restart: the running flag is still set while OnDisconnect runs, but
    // nothing can be sent any more. Callers hold IoMutex().
    bool LinkDown() const { return m_linkDown; }

private:
    void CloseSocket();
    // After POLLIN: 1 data waits, 0 the peer closed, -1 nothing yet.
    int PeekState();

    std::string m_host;
    uint16_t m_port = 80;
    std::atomic<bool> m_watchWrite { false };
    std::recursive_mutex m_ioMutex;
    bool m_linkDown = false; // under m_ioMutex
};

} // namespace CKTZ
