#pragma once

// The video-wall link's socket: a CSocketComm that tells a sink of every event, with the
// message's payload for event 4 (empty for the others), and also keeps the newest message in
// its last-text slot. The sink runs on the receive thread and must not wait for the UI thread;
// the owner typically posts from it. The slot is guarded (any thread).
//
// A message window, when set, is told of every event as a window would be: the event's text
// is appended to it (command kAppendMessage with the text) and command kSocketMessage follows
// with (event, this manager's identity as a number); it then reads the newest message with
// GetLastText. Both are posted, never waited for, and dropped once the window is gone.

#include "videowall/SocketComm.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace vyra {
class CommandTarget;
}

class CSocketManager : public CSocketComm {
public:
    using Sink = std::function<void(unsigned event, const QString& payload)>;
    static constexpr int kSocketMessage = 37428;
    // What an edit window takes as "replace the selection at the end of the text".
    static constexpr int kAppendMessage = 0x00C2;
    // Datagrams held by OnDataReceived: one read with its address header.
    static constexpr int kMaxDatagram = kReadSize + kHeaderSize;

    ~CSocketManager() override;

    // Set before WatchComm.
    void SetSink(Sink sink) { m_sink = std::move(sink); }
    // Set before WatchComm; null: no window.
    void SetMessageWindow(vyra::CommandTarget* window) { m_window.store(window); }
    // Appends the text to the message window. Any thread.
    void AppendMessage(const QString& text);

    void SetLastText(const QString& text) override;
    QString GetLastText() const;
    void ClearLastText();

    // The text of an event; empty above 4.
    static QString EventText(unsigned event);

    // A datagram as read (with the address header when the socket has one): a server socket
    // sends it on to every peer; then the data is shown in the message window, behind
    // "a.b.c.d (port)>" when the sender is known. Offered; the receive thread does not call it.
    void OnDataReceived(const char* bytes, int length) override;
    // The bytes (UTF-8) as text, behind the sender's address when it is not null.
    void DisplayData(const char* bytes, int length, const SocketAddress& from);
    static QString DisplayText(const char* bytes, int length, const SocketAddress& from);

protected:
    void OnEvent(unsigned event, const SocketAddress& address) override;

private:
    Sink m_sink;
    std::atomic<vyra::CommandTarget*> m_window { nullptr };
    QString m_pending; // receive thread: the payload of the event being reported
    mutable std::mutex m_textMutex;
    QString m_lastText;
};
