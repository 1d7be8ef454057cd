/*
 * Performs blocking HTTP requests to one remembered host and builds a form login on top of them.
 * Connect only checks and stores the address; the network is first used when Request hands a
 * complete request to the platform client. Header lines collect in the object until the next
 * Request takes them, whereas proxy and time-out settings stay. Login goes through Request and
 * judges the answer by its text.
 */
#include "netsupport/KTZHTTPConnection.h"

#include "netsupport/KTZHTTPPageLoader.h"
#include "platform/core/HttpClient.h"

#include <QString>

namespace CKTZ {

namespace {
QString Q(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
}

std::string FormEncode(const std::string& value)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes from 0x80 up as 128..255, so c >> 4 stays a valid index into
    // kHex. For example "a b&c" gives "a+b%26c", and the byte 0xC3 gives "%C3".
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == '*') {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

void CKTZHTTPConnection::SetProxy(
    const std::string& server, const std::string& user, const std::string& password)
{
    m_proxyServer = server;
    m_proxyUser = user;
    m_proxyPassword = password;
}

bool CKTZHTTPConnection::Connect(const std::string& host, int port)
{
    if (!vyra::IsValidHttpHost(Q(host)) || port < 1 || port > 65535)
        return false;
    m_host = host;
    m_port = port;
    return true;
}

int CKTZHTTPConnection::Request(const std::string& method, const std::string& path,
    const std::string& body, std::string& output, const std::string& user,
    const std::string& password)
{
    // Taken before the first early return, so a request that fails also uses up its header lines
    // and they cannot slip into the next one.
    std::vector<std::string> extra;
    extra.swap(m_headers); // the extra lines serve one request
    // Port 0 means that no Connect has succeeded yet.
    if (m_port == 0)
        return 0;
    vyra::HttpRequest r;
    r.method = QByteArray::fromStdString(method);
    r.url.host = Q(m_host);
    r.url.port = m_port;
    r.url.target = QByteArray::fromStdString(path);
    if (!r.url.target.startsWith('/'))
        r.url.target.prepend('/');
    r.user = Q(user);
    r.password = Q(password);
    r.auth = vyra::HttpAuth::Basic;
    r.body = QByteArray::fromStdString(body);
    r.headers.append("Accept: text/html, application/xhtml+xml, */*");
    for (const std::string& line : extra)
        r.headers.append(QByteArray::fromStdString(line));
    r.userAgent = "Mollavex Browser";
    r.connectTimeoutMs = r.sendTimeoutMs = r.receiveTimeoutMs = m_timeoutMs > 0 ? m_timeoutMs : 0;
    r.maxBodyBytes = CKTZHTTPPageLoader::kMaxBodyBytes;
    if (!m_proxyServer.empty()) {
        std::string host;
        int port = 0;
        // An unusable proxy text ends the request; it does not fall back to a direct connection.
        if (!ParseProxyServer(m_proxyServer, host, port))
            return 0;
        r.proxyHost = Q(host);
        r.proxyPort = port;
        r.proxyUser = Q(m_proxyUser);
        r.proxyPassword = Q(m_proxyPassword);
    }
    const vyra::HttpResponse response = vyra::HttpClient::Perform(r);
    if (!response.Ok())
        return 0;
    if (response.status == 302)
        output = response.Header("Location").toStdString();
    else if (response.status == 200)
        output = response.body.toStdString();
    return response.status;
}

bool CKTZHTTPConnection::Login(const std::string& user, const std::string& password)
{
    const std::string body
        = "cgiName=login.cgi&userName=" + FormEncode(user) + "&userPasswd=" + FormEncode(password);
    // The fixed parts take 39 characters, which leaves 472 for both encoded values. An escaped
    // byte counts as three.
    if (body.size() > size_t(kMaxLoginBody)) {
        // Request is not reached on this path, so the waiting header lines are dropped here
        // instead.
        m_headers.clear();
        return false;
    }
    std::string output;
    AddHeader("Content-Type: application/x-www-form-urlencoded");
    const int status = Request("POST", "/login.cgi/cgi_main.cgi?", body, output, {}, {});
    if (status != 302 && status != 200)
        return false;
    // The output holds the Location after a 302 and the page after a 200, so one search covers
    // both kinds of answer.
    return QString::fromStdString(output).contains(QLatin1String("index.htm"), Qt::CaseInsensitive);
}

} // namespace CKTZ
