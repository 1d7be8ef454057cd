#pragma once

// A video-wall server entry: its settings, its TCP link with a receive thread and a sender
// thread, the repeat sender and the wall configuration the server last reported.
//
// Threads. The UI thread connects, disconnects and queues texts; it never writes to the
// socket. The sender thread writes one queued unit at a time (a framed message is one unit of
// three pieces: begin marker, document, end marker) and pauses 300 ms after every piece, so two
// messages never interleave. The repeat sender is a repeating job of the same thread: while it
// is on and the stop-sending flag is clear it sends the repeat text framed, then waits 500 ms
// (about 1.4 s a pass). The receive thread reports every message and the loss of the link to
// the event sink, with the entry's ID; the sink must not wait for the UI thread. A write that
// fails or stalls for 10 s closes the link, which the receive thread reports as event 2.
// Disconnect and the destructor stop and join both threads.
//
// The password is kept in clear text (the server's login needs it) and is never traced.

#include "platform/core/Clock.h"
#include "videowall/SocketManager.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vyra {
class CXmlDocument;
class IEnXMLDOMElement;
} // namespace vyra

class CMatrixConfig;

// The abstract entry of the server list. Kind 4: a video-wall server (the only kind made).
class CMatrixDevice {
public:
    static constexpr int kKindServer = 4;
    static constexpr int kKindGroup = 5; // tested for, never made

    explicit CMatrixDevice(int kind);
    virtual ~CMatrixDevice() = default;
    CMatrixDevice(const CMatrixDevice&) = delete;
    CMatrixDevice& operator=(const CMatrixDevice&) = delete;

    virtual bool FindByID(const QString& id, CMatrixDevice*& out) = 0;
    virtual bool Connect(int argument) = 0;
    virtual bool Disconnect(void* context) = 0;
    virtual bool Disconnect() = 0;

    // UI thread.
    QString GetID() const { return m_id; }
    void SetID(const QString& id) { m_id = id; }
    QString GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    QString GetIP() const { return m_ip; }
    void SetIP(const QString& ip) { m_ip = ip; }
    QString GetPort() const { return m_port; }
    void SetPort(const QString& port) { m_port = port; }
    QString GetUsername() const { return m_username; }
    void SetUsername(const QString& name) { m_username = name; }
    QString GetPassword() const { return m_password; }
    void SetPassword(const QString& password) { m_password = password; }
    int GetStatus() const { return m_status.load(); }
    void SetStatus(int status) { m_status = status; }
    bool IsDeleting() const { return m_deleting.load(); }
    void SetDeleting(bool on) { m_deleting = on; }
    int GetKind() const { return m_kind; }

protected:
    int m_kind;
    QString m_id;
    QString m_name;
    QString m_ip;
    QString m_port;
    QString m_username;
    QString m_password;
    std::atomic<int> m_status { 0 };
    std::atomic<bool> m_deleting { false };
};

class CMatrixInfo : public CMatrixDevice {
public:
    static constexpr int kPieceDelayMs = 300;
    static constexpr int kRepeatWaitMs = 500;
    static constexpr int kWriteTimeoutMs = 10000;

    // (server ID, event: 2 link lost, 4 message; payload of a message). Link threads.
    using EventSink
        = std::function<void(const QString& id, unsigned event, const QString& payload)>;
    // Test hook: every piece just before it is written, with the clock's time. Sender thread.
    using WriteObserver = std::function<void(uint64_t ms, const QByteArray& piece)>;

    // clock: the sender's time and pauses; null for the system clock.
    explicit CMatrixInfo(vyra::Clock* clock = nullptr);
    ~CMatrixInfo() override;

    bool FindByID(const QString& id, CMatrixDevice*& out) override;
    // Link mode 1: ConnectSocket; mode 2: keeps argument as the connection. False when open.
    bool Connect(int argument) override;
    bool Disconnect(void* context) override;
    bool Disconnect() override;
    // Connects to IP:Port within 5 s (on a worker thread while the UI thread pumps) and starts
    // the two link threads. Sends nothing. False when not link mode 1, open already, the port is
    // not 1..65535 (traced) or the connect failed.
    bool ConnectSocket();
    // The same connect without a wait: the worker connects, and done (connected) runs on the
    // UI thread afterwards, unless the entry is gone by then. The entry is busy (IsConnecting)
    // until then. False, and done never called, when a connect cannot start (as
    // ConnectSocket). UI thread.
    bool ConnectInBackground(std::function<void(bool)> done);
    // Why the last ConnectSocket failed, for the operator (empty after a success).
    QString LastConnectError() const { return m_connectError; }
    // A connect runs on the UI thread (its wait runs events): meanwhile the entry is busy, it is
    // neither deleted nor connected again. UI thread.
    bool IsConnecting() const { return m_connecting.load(); }
    // The worker of a connect still runs (it uses the socket). UI thread.
    bool IsConnectWorkerRunning() const;
    // The entry is going: a connect under way ends at once, and none starts again.
    void EndConnect();

    // Queues one text as one unit (no markers); false for an empty text or a closed link.
    bool SendText(const QString& text);
    // Queues begin marker, text and end marker as one unit; false as SendText.
    bool SendFramed(const QString& text);

    void SetRepeatText(const QString& text);
    QString GetRepeatText() const;
    // Turns the repeat sender on (it runs while the link is open).
    void StartRepeatSender();
    bool IsSenderRunning() const { return m_senderRunning.load(); }

    bool IsConnected() const { return m_connection.load() >= 0; }
    int GetConnection() const { return m_connection.load(); }
    int GetLinkMode() const { return m_linkMode; }
    bool EnsureLinkMode();

    bool IsReplyReceived() const { return m_replyReceived.load(); }
    void SetReplyReceived(bool on) { m_replyReceived = on; }
    void SetStopSending(bool on);
    bool IsStopSending() const { return m_stopSending.load(); }

    // Reports the loss of the link to the sink (event 2) as the receive thread would.
    void NotifyConnectionLost();
    bool SameSettings(const CMatrixInfo& other) const;

    // "Name", "ID", "IP", "Port", "Username", "Password"; a missing attribute keeps its field;
    // an empty Name becomes the IP.
    bool ReadXml(const vyra::IEnXMLDOMElement& element);
    bool WriteXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& element) const;

    CMatrixConfig& GetConfig() { return *m_config; }

    // Set before Connect.
    void SetEventSink(EventSink sink) { m_sink = std::move(sink); }
    void SetWriteObserver(WriteObserver observer) { m_observer = std::move(observer); }

private:
    // The end of a connect on the UI thread: the link threads on success, else the reason.
    bool FinishConnect(bool connected);
    void StartSender();
    void StopThreads();
    void SenderLoop();
    bool Enqueue(QList<QByteArray> unit);
    bool WritePiece(const QByteArray& piece);
    // Pauses ms on the clock; false when the sender is told to stop meanwhile. Holds lock.
    bool Pause(std::unique_lock<std::mutex>& lock, uint64_t ms);

    vyra::Clock* m_clock;
    bool m_ownClock; // the system clock: waits can be cut short by a stop
    std::atomic<int> m_connection { -1 };
    int m_linkMode = 0;
    std::atomic<bool> m_replyReceived { false };
    std::atomic<bool> m_stopSending { false };
    std::atomic<bool> m_senderRunning { false };
    // The connect's worker reports here; the entry and the worker share it.
    struct ConnectJob {
        std::atomic<bool> done { false };
        std::atomic<bool> connected { false };
    };
    std::shared_ptr<ConnectJob> m_connectJob;
    std::thread m_connectWorker; // of a connect in the background
    std::atomic<bool> m_connecting { false };
    // False once the entry is destroyed: a connect whose wait outlived the entry learns it here.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    QString m_connectError;
    CSocketManager m_socket;
    std::unique_ptr<CMatrixConfig> m_config;
    EventSink m_sink;
    WriteObserver m_observer;

    // Shared with the sender thread.
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<QList<QByteArray>> m_queue;
    QString m_repeatText;
    bool m_repeatOn = false;
    uint64_t m_repeatDue = 0;
    std::atomic<bool> m_senderStop { false };
    std::thread m_sender;
};
