/*
 * Asks a camera for the state of its alarm input again and again and keeps the result in atomic
 * flags. Start stores the target and its route, then launches the thread; Run polls, then sleeps
 * until the interval ends or Stop wakes it. PollOnce passes the body of a good response to
 * ApplyAnswer, which alone writes the flags.
 */
#include "netsupport/KTZDIPoller.h"

#include "netsupport/KTZProxyRule.h"
#include "netsupport/KTZText.h"
#include "platform/core/HttpClient.h"
#include "platform/core/Text.h"

#include <chrono>

namespace CKTZ {

namespace {
QString Q(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
}

CKTZDIPoller::~CKTZDIPoller()
{
    Stop();
}

bool CKTZDIPoller::Start(const std::string& host, int port, const std::string& path,
    const std::string& user, const std::string& password)
{
    // Refused while a thread is held, so the fields below are never rewritten under a running
    // poll; the thread reads them without a lock.
    if (HasThread() || port < 1 || port > 65535)
        return false;
    m_host = host;
    m_port = port;
    m_path = path;
    m_user = user;
    m_password = password;
    KTZProxyRoute route;
    if (!ApplyProxyRule(host, uint16_t(port), route))
        return false;
    m_viaProxy = route.viaProxy;
    m_connectHost = route.connectHost;
    m_connectPort = route.connectPort;
    return CKTZBaseThread::Start() == 2;
}

void CKTZDIPoller::Stop()
{
    {
        // The flag is cleared under the sleep mutex so that this cannot fall between the sleeper's
        // test and its wait. Otherwise the wake-up could be lost and Close would block for up to
        // 3500 ms.
        std::lock_guard lock(m_sleepMutex);
        CKTZBaseThread::Stop();
    }
    m_wake.notify_all();
    Close();
}

unsigned CKTZDIPoller::Run()
{
    while (IsRunning()) {
        if (!m_unsupported.load())
            PollOnce();
        std::unique_lock lock(m_sleepMutex);
        m_wake.wait_for(
            lock, std::chrono::milliseconds(kIntervalMs), [this] { return !IsRunning(); });
    }
    return 0;
}

void CKTZDIPoller::PollOnce()
{
    vyra::HttpRequest r;
    r.url.host = Q(m_host);
    r.url.port = m_port;
    r.url.target = QByteArray::fromStdString(m_path);
    if (!r.url.target.startsWith('/'))
        r.url.target.prepend('/');
    if (m_viaProxy) {
        r.proxyHost = Q(m_connectHost);
        r.proxyPort = m_connectPort;
    }
    r.user = Q(m_user);
    r.password = Q(m_password);
    r.auth = vyra::HttpAuth::Basic;
    r.userAgent = "WinHTTP Example/1.0";
    r.connectTimeoutMs = r.sendTimeoutMs = r.receiveTimeoutMs = kTimeoutMs;
    r.maxBodyBytes = 65536;
    const vyra::HttpResponse response = vyra::HttpClient::Perform(r);
    if (!response.Ok())
        return; // the last state stays
    ApplyAnswer(response.body.toStdString());
}

void CKTZDIPoller::ApplyAnswer(const std::string& text)
{
    if (text.find("404") != std::string::npos) {
        m_unsupported.store(true);
        return;
    }
    std::string status, trigger;
    const std::string statusKey = std::string("di") + "1.status";
    const std::string triggerKey = std::string("di") + "1.triggerType";
    if (text.find(statusKey) == std::string::npos)
        return;
    const bool hasStatus = GetValueBetween(text, statusKey, '=', 'd', status) >= 0;
    const bool hasTrigger = GetValueBetween(text, triggerKey, '=', 'd', trigger) >= 0;
    if (hasTrigger)
        m_trigger.store(vyra::AtoI(trigger) == 1);
    // The texts are compared as they stand: status "1" with trigger "1" is active, "0" with "1" is
    // not. If either value cannot be read, the input counts as active.
    m_active.store(!hasStatus || !hasTrigger || status == trigger);
}

} // namespace CKTZ
