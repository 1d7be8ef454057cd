/*
 * Loads one page on a background thread and keeps the result for the owner. Load checks the texts,
 * copies the request into members and starts the thread; Run builds the platform request from
 * those copies and stores status, header text and body. The getters wait for the thread to end
 * before they read, which is what lets the results do without a lock. Settings and header lines
 * are also read by Run without a lock, so they must be set before Load and left alone while it
 * runs.
 */
#include "netsupport/KTZHTTPPageLoader.h"

#include "platform/core/HttpClient.h"

#include <QString>

#include <initializer_list>

namespace CKTZ {

namespace {

// Measures UTF-16 units after decoding, not bytes: a two-byte UTF-8 letter counts as one unit, a
// character outside the basic plane as two.
bool FitsUnits(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).size()
        <= CKTZHTTPPageLoader::kMaxTextUnits;
}

QString Q(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

bool ParseProxyServer(const std::string& server, std::string& host, int& port)
{
    const auto colon = server.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 63)
        return false;
    host = server.substr(0, colon);
    port = vyra::ParseHttpPort(Q(server.substr(colon + 1)));
    return port != 0 && vyra::IsValidHttpHost(Q(host));
}

CKTZHTTPPageLoader::~CKTZHTTPPageLoader()
{
    Close();
}

bool CKTZHTTPPageLoader::SetTimeout(int ms)
{
    m_timeoutMs = ms;
    return true;
}

bool CKTZHTTPPageLoader::SetDeadline(int ms)
{
    m_deadlineMs = ms;
    return true;
}

bool CKTZHTTPPageLoader::SetProxy(
    const std::string& server, const std::string& user, const std::string& password)
{
    m_proxyServer = server;
    m_proxyUser = user;
    m_proxyPassword = password;
    return true;
}

bool CKTZHTTPPageLoader::SetAcceptUntrustedCertificates(bool accept)
{
    m_acceptUntrusted = accept;
    return true;
}

bool CKTZHTTPPageLoader::AddHeader(const std::string& line)
{
    m_headers.push_back(line);
    return true;
}

bool CKTZHTTPPageLoader::Load(const KTZ_PAGE_REQUEST& request)
{
    if (HasThread() || IsRunning())
        return false;
    // Every length check comes before the first copy, so a refused Load leaves the stored request
    // as it was. The request body is not measured.
    for (const std::string* text :
        std::initializer_list<const std::string*> { &request.method, &request.host, &request.path,
            &request.user, &request.password, &m_proxyServer, &m_proxyUser, &m_proxyPassword }) {
        if (!FitsUnits(*text))
            return false;
    }
    for (const std::string& line : m_headers) {
        if (!FitsUnits(line))
            return false;
    }
    m_method = request.method;
    m_user = request.user;
    m_password = request.password;
    m_host = request.host;
    m_port = request.port;
    m_path = request.path;
    m_body = request.body;
    m_flag = request.flag;
    return Start() == 2;
}

void CKTZHTTPPageLoader::WaitDone()
{
    Wait(kInfinite);
}

int CKTZHTTPPageLoader::WaitStatus()
{
    WaitDone();
    return m_status;
}

std::string CKTZHTTPPageLoader::GetHeaders()
{
    WaitDone();
    return m_headerText;
}

std::string CKTZHTTPPageLoader::GetBody()
{
    WaitDone();
    return m_bodyText;
}

unsigned CKTZHTTPPageLoader::Run()
{
    vyra::HttpRequest r;
    r.method = QByteArray::fromStdString(m_method);
    // Flag 0 selects TLS and any other value plain HTTP, where the certificate setting has no
    // effect.
    r.url.secure = m_flag == 0;
    r.acceptUntrustedCertificates = r.url.secure && m_acceptUntrusted;
    r.url.host = Q(m_host);
    r.url.port = m_port;
    r.url.target = QByteArray::fromStdString(m_path);
    if (!r.url.target.startsWith('/'))
        r.url.target.prepend('/');
    r.user = Q(m_user);
    r.password = Q(m_password);
    r.auth = vyra::HttpAuth::Basic;
    r.body = QByteArray::fromStdString(m_body);
    for (const std::string& line : m_headers)
        r.headers.append(QByteArray::fromStdString(line));
    r.userAgent = "Mollavex Browser";
    const int timeout = m_timeoutMs > 0 ? m_timeoutMs : 0;
    // The same limit applies to connect, send and receive separately; the deadline below bounds
    // the whole exchange.
    r.connectTimeoutMs = r.sendTimeoutMs = r.receiveTimeoutMs = timeout;
    // Never unbounded: a peer that trickles its answer must not hold the loader's owner.
    r.totalTimeoutMs = m_deadlineMs > 0 ? m_deadlineMs : vyra::HttpRequest::kDefaultTotalTimeoutMs;
    r.maxBodyBytes = kMaxBodyBytes;

    // Port, method and proxy syntax are tested only here, so Load can return true for a request
    // that is then never sent.
    bool valid = m_port >= 1 && m_port <= 65535 && !m_method.empty();
    if (!m_proxyServer.empty()) {
        std::string host;
        int port = 0;
        valid = valid && ParseProxyServer(m_proxyServer, host, port);
        r.proxyHost = Q(host);
        r.proxyPort = port;
        r.proxyUser = Q(m_proxyUser);
        r.proxyPassword = Q(m_proxyPassword);
    }
    if (valid) {
        const vyra::HttpResponse response = vyra::HttpClient::Perform(r);
        if (response.Ok() && response.status > 0) {
            m_status = response.status;
            // This text is composed here and is not the server's header block: a 404 gives just
            // "404" and a line end, a 302 adds a location line. Only a 200 supplies a body.
            m_headerText = std::to_string(response.status) + "\r\n";
            if (response.status == 302)
                m_headerText += "location: " + response.Header("Location").toStdString() + "\r\n";
            if (response.status == 200)
                m_bodyText.append(response.body.constData(), size_t(response.body.size()));
        }
    }
    // Reached with or without an answer, so the running flag that Load tests is cleared either
    // way.
    Stop();
    return 0;
}

} // namespace CKTZ
