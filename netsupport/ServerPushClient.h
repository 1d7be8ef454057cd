#pragma once

// Keeps an HTTP server-push connection open, takes apart the multipart stream that arrives on
// it (ServerPushParser), hands stream texts to an owner, and lets a caller send a command and
// wait for its response.
//
// Threads: the handlers and the owner's OnServerPushEvent run on the client's thread (never
// under the client's lock). SendCommand, WaitResponse and the getters may be called from any
// one other thread; the state they share with the client thread is guarded by one mutex. The
// destructor stops the loop and joins.

#include "netsupport/KTZEventClient.h"
#include "netsupport/KTZWSAEvent.h"
#include "netsupport/ServerPushParser.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace CKTZ {

class IServerPushOwner {
public:
    virtual ~IServerPushOwner() = default;
    // A stream text, or null when the connection was lost. Client thread.
    virtual void OnServerPushEvent(const char* text) = 0;
};

class CServerPushClient : public CKTZEventClient {
public:
    CServerPushClient() = default;
    ~CServerPushClient() override;

    // Before Connect, or while no handler can run.
    void SetOwner(IServerPushOwner* owner) { m_owner.store(owner); }
    // Saves host and port, makes the command pending (sent once the connection is up). False
    // (nothing changed) when called from a handler on the client's own thread.
    bool Connect(const std::string& host, uint16_t port, const std::string& firstCommand);
    // Sends at once while connected (the result of the send: the bytes of the command, or -1
    // when it stays pending), else (also while the client thread is handling the peer's close)
    // reconnects to the saved host and port and sends it when the connection is up (1 when the
    // new connection started, 0 when not). From the client's own
    // thread (the owner's handler) it never reconnects: 0, and the command is dropped.
    int SendCommand(const std::string& command);
    // True when the response (or the loss of the connection) arrived within ms.
    bool WaitResponse(uint32_t ms);
    std::string GetResponseHeader();
    // The response body: the part's bytes and a terminating zero (empty after a loss).
    // Marks the header and the body as taken.
    std::vector<char> GetResponseBody();
    // The same body and its size with the terminating zero (0 after a loss). Marks only the
    // body as taken.
    void GetResponse(std::vector<char>& body, size_t& size);

protected:
    // Every connection's stream starts afresh: a part the last one left half-read (the owner
    // closed it, or a send reconnected) is dropped with its bytes.
    unsigned Run() override;
    void OnConnect() override { }
    void OnRecv() override;
    void OnSend() override;
    void OnDisconnect() override;

private:
    // Under m_mutex.
    int SendPending();
    void ClearResponse();
    // Drops the link (bad stream): traces why, stops the loop, tells the owner and wakes a
    // waiting sender with an empty response.
    void DropConnection(const std::string& why);
    void Notify(const char* text);
    void WakeEmpty();

    std::recursive_mutex& m_mutex = IoMutex();
    ServerPushParser m_parser; // client thread only
    std::vector<ServerPushItem> m_items; // client thread only: the last read's messages
    std::string m_ownerText; // client thread only
    std::string m_savedHost;
    uint16_t m_savedPort = 0;
    std::string m_pending;
    CKTZWSAEvent m_responseEvent { true };
    bool m_headerTaken = false;
    bool m_bodyTaken = false;
    std::string m_responseHeader;
    std::vector<char> m_responseBody;
    std::atomic<IServerPushOwner*> m_owner { nullptr };
};

} // namespace CKTZ
