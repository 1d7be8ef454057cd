#pragma once

// One IPv4 socket with its receive thread. A video-wall link uses it as a TCP client; the class
// also listens as a one-connection server, sends and receives datagrams (optionally with the
// sender's or destination's 16-byte address in front of the data, keeping a list of the peers
// heard from) and joins multicast groups.
//
// The receive thread cuts the byte stream into framed messages, "<Begin Send data>" payload
// "<End Send data>", and reports each payload (decoded from UTF-8) and the loss of the
// connection through OnEvent/SetLastText.
//
// Framing: every complete message of a read is delivered, in order; bytes after an end marker
// stay for the next message. Bytes before a begin marker, and an end marker with no begin
// before it, are dropped; of several begin markers before one end marker the last one counts.
// A message holds at most kMaxMessage bytes: a longer one closes the link (event 2).
//
// Threads: ConnectTo, CreateSocket, WatchComm, WriteComm and StopComm may be called from any
// thread but not concurrently with each other for one object, except WriteComm, which may run
// while the receive thread reads. StopComm shuts the socket down, which wakes the receive
// thread, and joins it. OnEvent and SetLastText run on the receive thread. The peer list is
// guarded by its own lock.

#include "videowall/SocketAddress.h"
#include "videowall/WallFrames.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CSocketComm {
public:
    static constexpr int kReadSize = 5000;
    static constexpr int kHeaderSize = 16; // a SocketAddress in front of datagram data
    static constexpr int kMaxMessage = int(CWallFrames::kMaxMessage);
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr const char* kBeginMarker = "<Begin Send data>";
    static constexpr const char* kEndMarker = "<End Send data>";
    // CreateSocket options.
    static constexpr unsigned kReuseAddress = 0x4;
    static constexpr unsigned kBroadcast = 0x20;
    static constexpr int kStream = 1;
    static constexpr int kDatagram = 2;
    static constexpr int kMulticastTtl = 5;

    // Why the last ConnectTo failed.
    enum class ConnectFailure : int {
        None = 0,
        HostNotFound = 1, // no address for the name, or an unusable host or port
        LookupTimedOut = 2, // the name's look-up did not answer within the deadline
        NoAnswer = 3, // no answer within the deadline, or the connection was refused
    };

    enum Event : unsigned {
        EventAccepted = 0,
        EventAcceptFailed = 1,
        EventAbandoned = 2,
        EventZeroLength = 3,
        EventData = 4,
    };

    CSocketComm() = default;
    virtual ~CSocketComm();
    CSocketComm(const CSocketComm&) = delete;
    CSocketComm& operator=(const CSocketComm&) = delete;

    // Decimal digits: their value (0 beyond 65535); otherwise the service database's TCP port
    // of that name, 0 when unknown.
    static uint16_t ParsePort(const QString& service);
    // Host order. No host: the local computer's name; a dotted text directly; any other name
    // by look-up (first address). 255.255.255.255 when nothing resolves.
    static uint32_t ResolveAddress(const QString& host);
    // ResolveAddress that gives up after ms: a name whose look-up has not answered by then
    // gives 255.255.255.255 and timedOut (the look-up ends on its own thread); so does one
    // whose `ended` turns true meanwhile, without timedOut. Not for the UI thread: it blocks.
    static uint32_t ResolveWithin(
        const QString& host, int ms, bool* timedOut, const std::atomic<bool>* ended = nullptr);
    // Replaces the look-up of names (not of dotted texts) that ResolveAddress does; an empty
    // function restores the system's. For tests.
    static void SetNameResolver(std::function<uint32_t(const QString&)> resolver);
    // The local computer's name (the look-up's canonical name when it has one), with its
    // terminating zero. 0, or EINVAL for no buffer or size 0, ENOBUFS when it does not fit.
    static int GetLocalHostName(char* buffer, size_t size);
    // The local computer's first IPv4 address as "%u.%u.%u.%u". The errors above, and
    // EHOSTUNREACH when the look-up finds no address.
    static int GetLocalHostAddress(char* buffer, size_t size);
    // The accepted socket, or -1.
    static int AcceptConnection(int listening);
    // Shuts both directions down and closes.
    static void CloseSocketHandle(int handle);

    bool IsOpen() const { return m_fd.load() >= 0; }
    bool IsReceiving() const { return m_thread.joinable(); }
    bool IsServer() const { return m_server.load(); }
    bool HasAddressHeader() const { return m_addressHeader.load(); }
    bool IsDatagram() const { return m_datagram.load(); }
    // Change the flag only while no receive thread runs; true when one runs (nothing changed).
    bool SetServer(bool server);
    bool SetAddressHeader(bool header);

    // Connects (IPv4) within kConnectTimeoutMs, the name's look-up included, from any local
    // address and a free port. False when already open or on failure (the new socket closed;
    // LastConnectFailure says why).
    bool ConnectTo(const QString& host, const QString& service, int family = 2, int type = kStream);
    // Ends a ConnectTo under way (its look-up or its wait for the peer) at once and fails every
    // later one: the socket's owner is going. Any thread.
    void EndConnect() { m_connectEnded = true; }
    // Why the last ConnectTo failed (None after a success). Any thread, once ConnectTo returned.
    ConnectFailure LastConnectFailure() const { return ConnectFailure(m_connectFailure.load()); }
    // A socket bound to host and service (no host: every local address); options kReuseAddress
    // and, for datagrams, kBroadcast. A stream socket listens. False when already open or on
    // failure (the new socket closed).
    bool CreateSocket(
        const QString& host, const QString& service, int family, int type, unsigned options = 0);
    bool CreateSocket(const QString& service, int family, int type, unsigned options = 0)
    {
        return CreateSocket(QString(), service, family, type, options);
    }
    // Multicast membership on any interface, for an open datagram socket (joining sets the
    // multicast time-to-live to kMulticastTtl first). group: a dotted address.
    bool JoinGroup(const QString& group);
    bool LeaveGroup(const QString& group);
    bool GetLocalAddress(SocketAddress& address) const;
    bool GetPeerAddress(SocketAddress& address) const;

    // Starts the receive thread; false when one runs already or the socket is not open.
    bool WatchComm();
    // Closes the socket, joins the receive thread, empties the peer list; keeps the object
    // reusable.
    void StopComm();
    // Shuts down and closes the socket; no longer a datagram socket.
    void CloseComm();
    // Waits up to ms (-1: no limit) to read at most size bytes: the count, 0 for no buffer,
    // -1 on time-out, close or failure. With the address header the sender's address fills the
    // first kHeaderSize bytes and counts in the result (a buffer under that size: -1, EFAULT).
    int ReadComm(char* buffer, int size, int ms);
    // Sends all bytes, waiting up to ms for each stall: the count, 0 when not open, no data or
    // the socket never became ready, -1 on failure. With the address header the first
    // kHeaderSize bytes name the destination and the rest is sent (the count of those bytes);
    // 255.255.255.255 sends to every peer heard from, dropping those that fail.
    int WriteComm(const char* data, int length, int ms);
    SocketAddress PeerAddress() const;
    // The peers heard from, oldest first (address-header sockets).
    std::vector<SocketAddress> Peers() const;
    // Shuts the socket down without closing it: a read in progress ends and the receive
    // thread reports the loss (event 2). Any thread.
    void ShutdownLink();
    // The first half of StopComm: marks the stop (no event 2 is reported for it) and shuts the
    // socket down, so that a read or a stalled write on other threads ends at once. Any thread.
    void BeginStop()
    {
        m_stopping = true;
        ShutdownLink();
    }
    // The name the traces of this link give (set before WatchComm).
    void SetTraceName(const QString& name) { m_traceName = name; }

protected:
    // A datagram with its address header as read (offered to derived classes; Run reports
    // through OnEvent).
    virtual void OnDataReceived(const char* bytes, int length) { (void)bytes, (void)length; }
    virtual void OnEvent(unsigned event, const SocketAddress& address)
    {
        (void)event, (void)address;
    }
    virtual void SetLastText(const QString& text) { (void)text; }
    virtual void Run();

private:
    int ReadDatagram(char* buffer, int size);
    int WriteDatagram(const char* data, int length, int ms);
    // The count sent, 0 when the socket never became ready, -1 on failure.
    int SendTo(int fd, const SocketAddress& to, const char* data, int length, int ms);
    // Server start-up of Run: false when the thread must end.
    bool AcceptOne();
    // Hands what a read brought to the framing; false when the link must close.
    bool Deliver(const char* bytes, int length, const SocketAddress& from);
    bool Membership(const QString& group, bool join);

    std::atomic<int> m_fd { -1 };
    std::thread m_thread;
    std::atomic<bool> m_stopping { false };
    std::atomic<bool> m_shut { false }; // shut down since WatchComm
    std::atomic<bool> m_server { false };
    std::atomic<bool> m_addressHeader { false };
    std::atomic<bool> m_datagram { false };
    std::atomic<int> m_connectFailure { 0 };
    std::atomic<bool> m_connectEnded { false };
    QString m_traceName;
    CWallFrames m_frames; // receive thread only
    mutable std::mutex m_peersMutex; // guards the two below
    SocketAddress m_peer;
    std::vector<SocketAddress> m_peers;
};
