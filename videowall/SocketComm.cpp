#include "videowall/SocketComm.h"

#include "platform/core/Text.h"
#include "platform/core/Trace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <unistd.h>

#include <cstring>

namespace {
constexpr int kBeginLength = 17;
constexpr int kEndLength = 15;
} // namespace

CSocketComm::~CSocketComm()
{
    StopComm();
}

uint16_t CSocketComm::ParsePort(const QString& service)
{
    if (!service.isEmpty() && service[0].unicode() >= '0' && service[0].unicode() <= '9') {
        const long long value = vyra::AtoI(service);
        return value >= 0 && value <= 65535 ? uint16_t(value) : 0;
    }
    if (service.isEmpty())
        return 0;
    const QByteArray name = service.toUtf8();
    servent entry {};
    servent* found = nullptr;
    char buffer[1024];
    if (::getservbyname_r(name.constData(), "tcp", &entry, buffer, sizeof buffer, &found) != 0
        || !found)
        return 0;
    return ntohs(uint16_t(found->s_port));
}

uint32_t CSocketComm::ResolveAddress(const QString& host)
{
    QByteArray name = host.toUtf8();
    if (name.isEmpty()) {
        char local[256] = {};
        if (::gethostname(local, sizeof local - 1) != 0)
            return 0xFFFFFFFFu;
        name = local;
    }
    in_addr a {};
    if (name == "255.255.255.255")
        return 0xFFFFFFFFu;
    if (vyra::TcpSocket::ResolveIPv4(name.toStdString(), &a) != 0)
        return 0xFFFFFFFFu;
    return ntohl(a.s_addr);
}

bool CSocketComm::ConnectTo(const QString& host, const QString& service, int family, int type)
{
    (void)type;
    if (IsOpen())
        return false;
    const uint16_t port = ParsePort(service);
    if (port == 0 || host.isEmpty())
        return false;
    if (m_socket.Connect(host.toStdString(), port, kConnectTimeoutMs) != 0)
        return false;
    m_peer.Set(ResolveAddress(host), port, family);
    return true;
}

bool CSocketComm::WatchComm()
{
    if (m_thread.joinable() || !IsOpen())
        return false;
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CSocketComm::StopComm()
{
    m_stopping = true;
    m_socket.Shutdown(); // wakes a read in progress
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
    CloseComm();
}

void CSocketComm::CloseComm()
{
    m_socket.Close();
}

int CSocketComm::ReadComm(char* buffer, int size, int ms)
{
    if (!buffer || size <= 0)
        return 0;
    if (m_socket.WaitReadable(ms) <= 0)
        return -1;
    const long got = m_socket.Recv(buffer, size_t(size));
    return got > 0 ? int(got) : -1;
}

int CSocketComm::WriteComm(const char* data, int length, int ms)
{
    if (!IsOpen() || !data || length <= 0)
        return 0;
    if (m_socket.WaitWritable(ms) <= 0)
        return 0;
    return m_socket.SendAll(data, size_t(length), ms) ? length : -1;
}

bool CSocketComm::ExtractMessage(const QString& text, QString& payload, QString& rest)
{
    const QString begin = QString::fromLatin1(kBeginMarker);
    const QString end = QString::fromLatin1(kEndMarker);
    rest = text;
    const qsizetype firstBegin = text.indexOf(begin);
    const qsizetype firstEnd = text.indexOf(end);
    if (firstBegin < 0 || firstEnd < 0)
        return false;
    if (firstEnd < firstBegin) {
        rest = text.mid(firstBegin);
        return false;
    }
    qsizetype current = firstBegin;
    for (qsizetype next = text.indexOf(begin, current + kBeginLength);
         next >= 0 && next <= firstEnd; next = text.indexOf(begin, next + kBeginLength))
        current = next;
    payload = text.mid(current + kBeginLength, firstEnd - current - kBeginLength);
    rest = text.mid(firstEnd + kEndLength);
    return true;
}

void CSocketComm::Run()
{
    char chunk[kReadSize];
    while (IsOpen() && !m_stopping.load()) {
        const int got = ReadComm(chunk, kReadSize, -1);
        if (got <= 0) {
            if (!m_stopping.load())
                OnEvent(EventAbandoned, m_peer);
            return;
        }
        QList<QByteArray> payloads;
        const bool ok = m_frames.Feed(chunk, got, payloads);
        for (const QByteArray& payload : payloads) {
            SetLastText(QString::fromUtf8(payload));
            OnEvent(EventData, m_peer);
        }
        if (!ok) {
            vyra::Trace(QStringLiteral("Video wall %1: message over %2 bytes, link closed")
                            .arg(m_traceName.isEmpty() ? QStringLiteral("link") : m_traceName)
                            .arg(kMaxMessage));
            m_socket.Shutdown();
            OnEvent(EventAbandoned, m_peer);
            return;
        }
    }
}
