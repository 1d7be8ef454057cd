/*
 * Passes what happens on a socket to a sink and, when one is set, to a message window. A message
 * arrives in two steps on the receive thread: SetLastText stores its payload, then OnEvent hands
 * that payload to the sink and posts to the window. SetLastText must therefore come first. The
 * payload in transit has no lock, while the last text has one because other threads read it.
 */
#include "videowall/SocketManager.h"

#include "platform/ui/Command.h"

#include <QVariantList>

#include <algorithm>

// Stopping here keeps the overrides and members alive meanwhile; in the base's destructor, virtual
// calls would no longer reach this class.
CSocketManager::~CSocketManager()
{
    StopComm();
}

void CSocketManager::SetLastText(const QString& text)
{
    m_pending = text;
    std::lock_guard lock(m_textMutex);
    m_lastText = text;
}

QString CSocketManager::GetLastText() const
{
    std::lock_guard lock(m_textMutex);
    return m_lastText;
}

void CSocketManager::ClearLastText()
{
    std::lock_guard lock(m_textMutex);
    m_lastText.clear();
}

QString CSocketManager::EventText(unsigned event)
{
    switch (event) {
    case EventAccepted:
        return QStringLiteral("Connection Established\r\n");
    case EventAcceptFailed:
        return QStringLiteral("Connection Failed\r\n");
    case EventAbandoned:
        return QStringLiteral("Connection Abandonned\r\n");
    case EventZeroLength:
        return QStringLiteral("Zero Length Message\r\n");
    case EventData:
        return QStringLiteral("Get Data\r\n");
    default:
        return QString();
    }
}

void CSocketManager::OnEvent(unsigned event, const SocketAddress& address)
{
    (void)address;
    if (m_sink)
        m_sink(event, event == EventData ? m_pending : QString());
    // Cleared after every event, so a payload cannot turn up with a later one.
    m_pending.clear();
    if (vyra::CommandTarget* window = m_window.load()) {
        AppendMessage(EventText(event));
        vyra::PostCommand(
            window, kSocketMessage, QVariantList { event, QVariant::fromValue(quintptr(this)) });
    }
}

void CSocketManager::AppendMessage(const QString& text)
{
    if (vyra::CommandTarget* window = m_window.load(); window && !text.isEmpty())
        vyra::PostCommand(window, kAppendMessage, text);
}

void CSocketManager::OnDataReceived(const char* bytes, int length)
{
    if (!bytes || length <= 0)
        return;
    length = std::min(length, kMaxDatagram);
    SocketAddress from;
    if (HasAddressHeader()) {
        // A datagram too short for its header is dropped; one of exactly the header's size goes on
        // with no data.
        if (length < kHeaderSize)
            return;
        from.Load(reinterpret_cast<const unsigned char*>(bytes));
        if (IsServer()) {
            // Every peer gets the message: the header names the broadcast address instead.
            QByteArray echo(bytes, length);
            SocketAddress all;
            all.Set(0xFFFFFFFFu, from.Port(), from.Family());
            std::copy(all.Bytes().begin(), all.Bytes().end(), echo.begin());
            WriteComm(echo.constData(), int(echo.size()), 1000);
        }
        bytes += kHeaderSize;
        length -= kHeaderSize;
    }
    DisplayData(bytes, length, from);
}

QString CSocketManager::DisplayText(const char* bytes, int length, const SocketAddress& from)
{
    // Qt takes a negative length as "up to the terminating null", so it is raised to 0.
    QString text = QString::fromUtf8(bytes, std::max(length, 0));
    if (!from.IsNull()) {
        const uint32_t a = from.Address();
        text.prepend(QStringLiteral("%1.%2.%3.%4 (%5)>")
                         .arg((a >> 24) & 0xFF)
                         .arg((a >> 16) & 0xFF)
                         .arg((a >> 8) & 0xFF)
                         .arg(a & 0xFF)
                         .arg(from.Port()));
    }
    return text;
}

void CSocketManager::DisplayData(const char* bytes, int length, const SocketAddress& from)
{
    AppendMessage(DisplayText(bytes, length, from));
}
