#pragma once

// A synchronous HTTP connection to one host on the caller's thread, over the platform
// HttpClient: user agent "Mollavex Browser", no proxy unless one is named, no redirects (a 302
// hands back its location), time-outs from SetTimeout (5000 ms until then). Not thread-safe;
// one thread uses an object.

#include <string>
#include <vector>

namespace CKTZ {

class CKTZHTTPConnection {
public:
    static constexpr int kMaxLoginBody = 511;

    void SetProxy(const std::string& server, const std::string& user, const std::string& password);
    // One header line without line end, for the next request only.
    void AddHeader(const std::string& line) { m_headers.push_back(line); }
    void SetTimeout(int ms) { m_timeoutMs = ms; }

    // Remembers host and port for the requests. False when the host is not a host name or
    // address or the port is outside 1..65535.
    bool Connect(const std::string& host, int port);
    // One request with Basic credentials (when user is not empty). Returns the status, 0 when
    // none arrived. 302: output = the Location; 200: output = the body; other statuses leave
    // output as it was.
    int Request(const std::string& method, const std::string& path, const std::string& body,
        std::string& output, const std::string& user, const std::string& password);
    // The camera's form login: POST of the form-encoded user and password. True when the answer
    // is 302 or 200 and names "index.htm". False, with nothing sent, when the form would be
    // longer than 511 characters.
    bool Login(const std::string& user, const std::string& password);

private:
    std::string m_host;
    int m_port = 0;
    std::string m_proxyServer;
    std::string m_proxyUser;
    std::string m_proxyPassword;
    std::vector<std::string> m_headers;
    int m_timeoutMs = 5000;
};

// application/x-www-form-urlencoded form of a value (space as '+').
std::string FormEncode(const std::string& value);

} // namespace CKTZ
