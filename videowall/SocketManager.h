#pragma once

// The video-wall link's socket: a CSocketComm that tells a sink of every event, with the
// message's payload for event 4 (empty for the others), and also keeps the newest message in
// its last-text slot. The sink runs on the receive thread and must not wait for the UI thread;
// the owner typically posts from it. The slot is guarded (any thread).

#include "videowall/SocketComm.h"

#include <functional>
#include <mutex>

class CSocketManager : public CSocketComm {
public:
    using Sink = std::function<void(unsigned event, const QString& payload)>;

    ~CSocketManager() override;

    // Set before WatchComm.
    void SetSink(Sink sink) { m_sink = std::move(sink); }

    void SetLastText(const QString& text) override;
    QString GetLastText() const;
    void ClearLastText();

    // The text of an event; empty above 4.
    static QString EventText(unsigned event);

protected:
    void OnEvent(unsigned event, const SocketAddress& address) override;

private:
    Sink m_sink;
    QString m_pending; // receive thread: the payload of the event being reported
    mutable std::mutex m_textMutex;
    QString m_lastText;
};
