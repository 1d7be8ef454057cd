#include "videowall/SocketManager.h"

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
    m_pending.clear();
}
