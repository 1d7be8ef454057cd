#pragma once

// One HTTP or HTTPS request on a thread of its own, over the platform HttpClient: user agent
// "Mollavex Browser", the loader's time-out for connect, send and receive, no proxy unless one
// is named (never the environment's), no redirects (a 302 reaches the caller as a status with
// its location), TLS peers verified unless the caller accepts untrusted certificates. A body is
// kept only for 200 (at most 16 MiB).
//
// Threads: the owner sets the request, calls Load, and reads the results through the waiting
// calls (WaitStatus, GetHeaders, GetBody), which block until the request has ended; Wait(0)
// tells without blocking whether it has. The destructor waits for a running request; the
// deadline bounds that wait, however the server paces its bytes.

#include "netsupport/KTZBaseThread.h"

#include <string>
#include <vector>

namespace CKTZ {

struct KTZ_PAGE_REQUEST {
    std::string method;
    std::string user;
    std::string password;
    std::string host;
    int port = 80;
    std::string path;
    std::string body;
    int flag = 1; // 1 plain HTTP, 0 HTTPS
};

class CKTZHTTPPageLoader : public CKTZBaseThread {
public:
    static constexpr int kMaxTextUnits = 1023; // UTF-16 units per text
    static constexpr long long kMaxBodyBytes = 16ll << 20;

    CKTZHTTPPageLoader() = default;
    ~CKTZHTTPPageLoader() override;

    // Connect, send and each wait for the answer.
    bool SetTimeout(int ms);
    // The whole request, from the start to its last byte (default 120 s). Set before Load.
    bool SetDeadline(int ms);
    // server: "host:port" (or empty for no proxy); proxy credentials are sent as Basic.
    bool SetProxy(const std::string& server, const std::string& user, const std::string& password);
    // Off by default: HTTPS certificates are verified. On, a certificate of an untrusted
    // authority, outside its dates or for another host name is accepted for this loader's
    // requests. Set before Load.
    bool SetAcceptUntrustedCertificates(bool accept);
    bool AcceptsUntrustedCertificates() const { return m_acceptUntrusted; }
    // One header line without line end; a later line replaces an earlier one of the same name.
    bool AddHeader(const std::string& line);
    // Copies the request and starts it. False when a request was already started on this
    // loader (Close makes it reusable), when a text is longer than 1023 UTF-16 units, or when
    // the thread cannot be made. Earlier results are not cleared.
    bool Load(const KTZ_PAGE_REQUEST& request);

    // These wait for a started request to end, then return its result.
    int WaitStatus();
    std::string GetHeaders();
    std::string GetBody();

protected:
    unsigned Run() override;

private:
    void WaitDone();

    std::string m_method;
    std::string m_host;
    int m_port = 80;
    std::string m_path;
    std::string m_body;
    std::string m_user;
    std::string m_password;
    std::string m_proxyServer;
    std::string m_proxyUser;
    std::string m_proxyPassword;
    int m_status = 0;
    std::string m_headerText;
    std::string m_bodyText;
    int m_flag = 1;
    std::vector<std::string> m_headers;
    int m_timeoutMs = 5000;
    int m_deadlineMs = 120000;
    bool m_acceptUntrusted = false;
};

// Splits a proxy name "host:port": the host at most 63 bytes and a valid host name or address,
// the port 1..65535. False when it is anything else.
bool ParseProxyServer(const std::string& server, std::string& host, int& port);

} // namespace CKTZ
