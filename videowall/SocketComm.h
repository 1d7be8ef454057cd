#pragma once

// One TCP client socket with its receive thread, the link under a video-wall server entry.
// The receive thread cuts the byte stream into framed messages, "<Begin Send data>" payload
// "<End Send data>", and reports each payload (decoded from UTF-8) and the loss of the
// connection through OnEvent/SetLastText.
//
// Framing: every complete message of a read is delivered, in order; bytes after an end marker
// stay for the next message. Bytes before a begin marker, and an end marker with no begin
// before it, are dropped; of several begin markers before one end marker the last one counts.
// A message holds at most kMaxMessage bytes: a longer one closes the link (event 2).
//
// Threads: ConnectTo, WatchComm, WriteComm and StopComm may be called from any thread but not
// concurrently with each other for one object, except WriteComm, which may run while the
// receive thread reads. StopComm shuts the socket down, which wakes the receive thread, and
// joins it. OnEvent and SetLastText run on the receive thread.

#include "platform/core/Socket.h"
#include "videowall/SocketAddress.h"
#include "videowall/WallFrames.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

class CSocketComm {
public:
    static constexpr int kReadSize = 5000;
    static constexpr int kMaxMessage = int(CWallFrames::kMaxMessage);
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr const char* kBeginMarker = "<Begin Send data>";
    static constexpr const char* kEndMarker = "<End Send data>";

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

    bool IsOpen() const { return m_socket.IsOpen(); }
    bool IsReceiving() const { return m_thread.joinable(); }

    // Connects (IPv4, stream) within kConnectTimeoutMs. False when already open or on failure.
    bool ConnectTo(const QString& host, const QString& service, int family = 2, int type = 1);
    // Starts the receive thread; false when one runs already or the socket is not open.
    bool WatchComm();
    // Closes the socket, joins the receive thread; keeps the object reusable.
    void StopComm();
    // Shuts down and closes the socket.
    void CloseComm();
    // Waits up to ms (-1: no limit) to read at most size bytes: the count, 0 for no buffer,
    // -1 on time-out, close or failure.
    int ReadComm(char* buffer, int size, int ms);
    // Sends all bytes, waiting up to ms for each stall: the count, 0 when not open, no data or
    // the socket never became ready, -1 on failure.
    int WriteComm(const char* data, int length, int ms);
    SocketAddress PeerAddress() const { return m_peer; }
    // Shuts the socket down without closing it: a read in progress ends and the receive
    // thread reports the loss (event 2). Any thread.
    void ShutdownLink() { m_socket.Shutdown(); }
    // The first half of StopComm: marks the stop (no event 2 is reported for it) and shuts the
    // socket down, so that a read or a stalled write on other threads ends at once. Any thread.
    void BeginStop()
    {
        m_stopping = true;
        m_socket.Shutdown();
    }
    // The name the traces of this link give (set before WatchComm).
    void SetTraceName(const QString& name) { m_traceName = name; }

    // The payload between the last begin marker before the first end marker and that end
    // marker (the framing of one text); rest receives the text after it. False, with rest the
    // text from the first begin marker on (or the whole text), when there is no complete
    // message.
    static bool ExtractMessage(const QString& text, QString& payload, QString& rest);

protected:
    virtual void OnEvent(unsigned event, const SocketAddress& address)
    {
        (void)event, (void)address;
    }
    virtual void SetLastText(const QString& text) { (void)text; }
    virtual void Run();

private:
    vyra::TcpSocket m_socket;
    std::thread m_thread;
    std::atomic<bool> m_stopping { false };
    SocketAddress m_peer;
    QString m_traceName;
    CWallFrames m_frames; // receive thread only
};
