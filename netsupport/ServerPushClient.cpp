#include "netsupport/ServerPushClient.h"

#include "platform/core/Trace.h"

#include <QString>

namespace CKTZ {

CServerPushClient::~CServerPushClient()
{
    m_owner.store(nullptr);
    CKTZBaseThread::Close();
}

bool CServerPushClient::Connect(
    const std::string& host, uint16_t port, const std::string& firstCommand)
{
    if (OnOwnThread())
        return false; // a handler cannot start a second thread on this object
    {
        std::lock_guard lock(m_mutex);
        m_savedHost = host;
        m_savedPort = port;
        m_pending = firstCommand;
        m_responseEvent.Reset();
    }
    return CKTZEventClient::Connect(host, port);
}

int CServerPushClient::SendCommand(const std::string& command)
{
    {
        std::lock_guard lock(m_mutex);
        if (IsRunning() && !LinkDown()) {
            m_pending = command;
            m_responseEvent.Reset();
            m_responseHeader.clear();
            m_responseBody.clear();
            return SendPending();
        }
        if (OnOwnThread()) {
            // A handler (an owner answering the loss notice) cannot reconnect: the thread it
            // runs on still owns the socket and the parser. The command is dropped.
            m_pending.clear();
            m_responseEvent.Reset();
            m_responseHeader.clear();
            m_responseBody.clear();
            vyra::Trace(QStringLiteral(
                "CServerPushClient: a command sent from the client's own thread after the "
                "connection ended was refused"));
            return 0;
        }
    }
    // Disconnected, or the client thread is handling the peer's close: that handling ends first
    // (it empties the pending command and wakes the sender of a command the old link lost), and
    // only then is this command made pending, so it goes out on the new link and its sender
    // waits for its own response, not for that empty wake-up.
    CKTZBaseThread::Close();
    {
        std::lock_guard lock(m_mutex);
        m_pending = command;
        m_responseEvent.Reset();
        m_responseHeader.clear();
        m_responseBody.clear();
    }
    return CKTZEventClient::Connect(m_savedHost, m_savedPort) ? 1 : 0;
}

bool CServerPushClient::WaitResponse(uint32_t ms)
{
    return m_responseEvent.Wait(ms) == kWaitObject0;
}

std::string CServerPushClient::GetResponseHeader()
{
    std::lock_guard lock(m_mutex);
    m_headerTaken = m_bodyTaken = true;
    return m_responseHeader;
}

std::vector<char> CServerPushClient::GetResponseBody()
{
    std::lock_guard lock(m_mutex);
    m_headerTaken = m_bodyTaken = true;
    return m_responseBody;
}

void CServerPushClient::GetResponse(std::vector<char>& body, size_t& size)
{
    std::lock_guard lock(m_mutex);
    m_bodyTaken = true;
    body = m_responseBody;
    size = body.size();
}

void CServerPushClient::ClearResponse()
{
    m_headerTaken = m_bodyTaken = false;
    m_responseHeader.clear();
    m_responseBody.clear();
}

int CServerPushClient::SendPending()
{
    int total = 0;
    while (IsRunning() && !m_pending.empty()) {
        const int sent = SendBytes(m_pending.data(), int(m_pending.size()));
        if (sent < 0)
            return -1; // stays pending; OnSend retries once writing is possible
        m_pending.erase(0, size_t(sent));
        total += sent;
    }
    return total;
}

void CServerPushClient::OnSend()
{
    std::lock_guard lock(m_mutex);
    ClearResponse();
    SendPending();
}

void CServerPushClient::Notify(const char* text)
{
    if (IServerPushOwner* owner = m_owner.load())
        owner->OnServerPushEvent(text);
}

void CServerPushClient::WakeEmpty()
{
    std::lock_guard lock(m_mutex);
    if (!(m_headerTaken && m_bodyTaken) || !m_responseEvent.IsSet()) {
        m_responseHeader.clear();
        m_responseBody.clear();
        m_responseEvent.Set();
    }
    m_headerTaken = m_bodyTaken = true;
}

void CServerPushClient::DropConnection(const std::string& why)
{
    vyra::Trace(QStringLiteral("CServerPushClient: %1 (%2:%3), connection dropped")
                    .arg(QString::fromStdString(why), QString::fromStdString(Host()))
                    .arg(Port()));
    Stop();
    m_parser.Reset();
    {
        std::lock_guard lock(m_mutex);
        m_pending.clear();
    }
    Notify(nullptr);
    WakeEmpty();
}

unsigned CServerPushClient::Run()
{
    m_parser.Reset();
    m_items.clear();
    return CKTZEventClient::Run();
}

void CServerPushClient::OnRecv()
{
    if (m_parser.Buffered() > ServerPushParser::kMaxBuffered) {
        DropConnection("more than 1048576 bytes without a complete message");
        return;
    }
    if (!m_parser.Buffer().ReceiveFrom(m_socket, ServerPushParser::kReadSize))
        return;
    m_items.clear();
    std::string why;
    std::vector<std::string> notes;
    const auto result = m_parser.Parse(m_items, &why, &notes);
    for (const std::string& note : notes)
        vyra::Trace(QStringLiteral("CServerPushClient: ") + QString::fromStdString(note));
    for (const ServerPushItem& item : m_items) {
        if (!IsRunning())
            break;
        if (item.kind == ServerPushItem::Kind::OwnerText) {
            // The owner takes a zero-ended text; the item is a view into the parser's buffer.
            m_ownerText.assign(item.text);
            Notify(m_ownerText.c_str());
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_headerTaken = m_bodyTaken = true;
        item.CopyBody(m_responseBody);
        m_responseHeader.assign(item.header);
        m_responseEvent.Set();
    }
    if (result == ServerPushParser::Result::Fatal)
        DropConnection(why);
    else if (m_parser.Buffered() > ServerPushParser::kMaxBuffered)
        DropConnection("more than 1048576 bytes without a complete message");
}

// Stops before the owner hears of the loss, as a drop does: a command it answers with is
// refused instead of being left pending on the closed socket with no thread to send it.
void CServerPushClient::OnDisconnect()
{
    Stop();
    {
        std::lock_guard lock(m_mutex);
        m_pending.clear();
    }
    m_parser.Reset();
    Notify(nullptr);
    WakeEmpty();
}

} // namespace CKTZ
