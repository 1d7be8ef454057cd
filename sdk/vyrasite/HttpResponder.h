#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the simulator and for tests: it answers each path
// with a scripted response (status, headers, body; Basic or Digest challenge; silence; a slow
// or large body) and logs every request it receives. One connection per request; every answer
// closes its connection. Plain HTTP only.

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>
#include <memory>
#include <optional>

namespace vyra {

struct HttpScript {
    enum class Auth { None, Basic, Digest };
    enum class Behavior {
        Answer, // send the response
        Silent, // read the request, then never answer (until the client goes or Stop)
        Close, // read the request, then close without a byte
    };

    int status = 200;
    QByteArray reason; // empty: the usual phrase of the status
    QList<QPair<QByteArray, QByteArray>> headers; // added after the server's own
    QByteArray body; // sent as it is (LF or CRLF line ends alike)
    bool contentLength = true; // false: no Content-Length; the close ends the body
    Behavior behavior = Behavior::Answer;

    // Credentials the request must carry; otherwise 401 with a challenge of that kind.
    Auth auth = Auth::None;
    QByteArray user;
    QByteArray password;
    QByteArray realm = "camera";

    // Slow body: chunkBytes at a time with chunkDelayMs between them (0: all at once).
    int chunkBytes = 0;
    int chunkDelayMs = 0;

    static HttpScript Text(const QByteArray& body, int status = 200);
};

struct HttpLoggedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QByteArray path; // target without the query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool authorized = false; // answered: the route needs no credentials, or they matched
    QByteArray authScheme; // "Basic", "Digest" or empty
    QByteArray authUser; // user name the request carried (never the password)

    QByteArray Header(const QByteArray& name) const;
};

class HttpResponder {
public:
    // Listens on 127.0.0.1, on the given port or a free one (0), and serves on its own thread.
    // Check IsListening() (or Port() != 0): binding can fail when a fixed port is taken.
    explicit HttpResponder(quint16 port = 0);
    // Stops: closes every connection, also silent ones, and joins the server's threads.
    ~HttpResponder();

    HttpResponder(const HttpResponder&) = delete;
    HttpResponder& operator=(const HttpResponder&) = delete;

    bool IsListening() const;
    quint16 Port() const;

    // The following may be called from any thread, also while requests are served.

    // Script for a target: an exact match of path and query wins over a match of the path.
    void SetRoute(const QByteArray& target, const HttpScript& script);
    void RemoveRoute(const QByteArray& target);
    // Answer for targets without a route; 404 with an empty body unless set.
    void SetFallback(const HttpScript& script);
    // Dynamic answers: asked first for every request (on a server thread); nullopt falls back
    // to the routes.
    void SetHandler(std::function<std::optional<HttpScript>(const HttpLoggedRequest&)> handler);

    QList<HttpLoggedRequest> Requests() const;
    int RequestCount() const;
    // Connections accepted so far (also those that never sent a complete request).
    int ConnectionCount() const;
    void ClearLog();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vyra
