/*
 * Answers HTTP requests on the loopback address from scripts its owner sets, and logs the requests
 * it could read. An accept thread gives each connection a worker, which reads a single request,
 * picks a script, checks credentials, logs, and then answers, stays silent or closes. Owner and
 * workers share the routes, the handler, the log and the issued nonces under one mutex. Destroying
 * the object sets the stopping flag and writes to the wake pipe to end the waits, and joins the
 * threads before closing the pipe.
 */
#include "sdk/vyrasite/HttpResponder.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vyra {

namespace {

// Tested only while the blank line is still missing, so a head can pass it by one read of up to
// 4096 bytes before the connection is dropped without an answer.
constexpr qsizetype kMaxHead = 64 * 1024;
// A longer body is cut here: with a Content-Length of 5 MiB the first 4 MiB are logged and the
// request is still answered.
constexpr qsizetype kMaxBody = 4 * 1024 * 1024;

// Used when a script gives no reason of its own. A status outside the table still gets a word, as
// in 418 Status.
QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Gives lower-case hex, because the Digest formula hashes the text form of the inner hashes, not
// their raw bytes.
QByteArray Md5Hex(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// Parameters of a Digest authorization: key=value or key="value", separated by commas.
QMap<QByteArray, QByteArray> ParseDigestParams(const QByteArray& text)
{
    // For username="a,b", nc=00000001 the quotes protect the comma, giving username a,b and nc
    // 00000001.
    QMap<QByteArray, QByteArray> params;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == ','))
            ++i;
        const qsizetype eq = text.indexOf('=', i);
        // Text without a further equals sign ends the parse; the pairs read so far are kept.
        if (eq < 0)
            break;
        const QByteArray key = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        QByteArray value;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                value += text[i++];
            }
            ++i; // closing quote
        } else {
            const qsizetype comma = text.indexOf(',', i);
            const qsizetype end = comma < 0 ? n : comma;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        // A repeated key keeps its last value. Keys are lower-cased, so callers look them up in
        // lower case.
        params.insert(key, value);
    }
    return params;
}

// One send may take only part of the data, so it repeats until nothing is left. MSG_NOSIGNAL makes
// a closed peer an error return instead of a SIGPIPE that would end the process. It can block on a
// peer that does not read, until the destructor shuts the socket down.
bool SendAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

HttpScript HttpScript::Text(const QByteArray& body, int status)
{
    HttpScript s;
    s.status = status;
    s.body = body;
    s.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    return s;
}

// The first match wins. An absent header and one with an empty value both give an empty result.
QByteArray HttpLoggedRequest::Header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The constructor sets listenFd, wake and port before it starts acceptThread, and they stay
// unchanged while threads run, which is why these are read without the mutex.
struct HttpResponder::Private {
    int listenFd = -1;
    // The byte written at shutdown is never read, so the read end stays ready and wakes every poll
    // on it, however many workers are waiting.
    int wake[2] = { -1, -1 };
    quint16 port = 0;
    std::atomic<bool> stopping { false };
    std::thread acceptThread;

    mutable std::mutex mutex; // guards everything below
    std::condition_variable stopSignal;
    QMap<QByteArray, HttpScript> routes;
    HttpScript fallback = [] {
        HttpScript s;
        s.status = 404;
        return s;
    }();
    std::function<std::optional<HttpScript>(const HttpLoggedRequest&)> handler;
    QList<HttpLoggedRequest> log;
    int connections = 0;
    std::set<int> openFds;
    std::set<QByteArray> nonces;
    // The flag is held by shared_ptr because both the thread and this entry use it, and the entry
    // moves when the vector grows or erases.
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers;

    void AcceptLoop();
    void Serve(int fd);
    bool ReadRequest(int fd, HttpLoggedRequest* request, bool* malformed);
    HttpScript ScriptFor(const HttpLoggedRequest& request);
    bool CheckAuth(const HttpScript& script, HttpLoggedRequest* request);
    QByteArray Challenge(const HttpScript& script);
    void Answer(int fd, const HttpScript& script);
    void WaitForPeerOrStop(int fd);
    void SleepUnlessStopping(int ms);
};

// Each failing step returns early and leaves port at 0 with no accept thread; the destructor
// closes whatever was opened by then.
HttpResponder::HttpResponder(quint16 port)
    : d(std::make_unique<Private>())
{
    if (::pipe2(d->wake, O_CLOEXEC) != 0)
        return;
    d->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (d->listenFd < 0)
        return;
    const int yes = 1;
    ::setsockopt(d->listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(d->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(d->listenFd, 64) != 0) {
        ::close(d->listenFd);
        d->listenFd = -1;
        return;
    }
    // Port 0 lets the system choose a free port, so the bound address is read back to learn which
    // one it was.
    socklen_t length = sizeof address;
    ::getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    d->port = ntohs(address.sin_port);
    d->acceptThread = std::thread([p = d.get()] { p->AcceptLoop(); });
}

// The order matters: flag first, then the wake byte and the signal, so that a thread which wakes
// finds stopping already set.
HttpResponder::~HttpResponder()
{
    d->stopping = true;
    if (d->wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(d->wake[1], &byte, 1);
    }
    {
        std::lock_guard lock(d->mutex);
        d->stopSignal.notify_all();
    }
    // Only the accept thread changes workers, so once it has ended the list can be walked below
    // without the mutex.
    if (d->acceptThread.joinable())
        d->acceptThread.join();
    {
        // Unblocks workers stuck in send() to a peer that stopped reading.
        std::lock_guard lock(d->mutex);
        for (int fd : d->openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    // The mutex must be free here, since a worker needs it to remove and close its socket before
    // it can end.
    for (auto& worker : d->workers) {
        if (worker.thread.joinable())
            worker.thread.join();
    }
    if (d->listenFd >= 0)
        ::close(d->listenFd);
    for (int fd : d->wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool HttpResponder::IsListening() const
{
    return d->port != 0;
}

quint16 HttpResponder::Port() const
{
    return d->port;
}

// Replaces an earlier script for the same target. A request whose script is already chosen keeps
// its own copy.
void HttpResponder::SetRoute(const QByteArray& target, const HttpScript& script)
{
    std::lock_guard lock(d->mutex);
    d->routes.insert(target, script);
}

void HttpResponder::RemoveRoute(const QByteArray& target)
{
    std::lock_guard lock(d->mutex);
    d->routes.remove(target);
}

void HttpResponder::SetFallback(const HttpScript& script)
{
    std::lock_guard lock(d->mutex);
    d->fallback = script;
}

// An empty function turns the handler off, leaving routes and fallback to decide.
void HttpResponder::SetHandler(
    std::function<std::optional<HttpScript>(const HttpLoggedRequest&)> handler)
{
    std::lock_guard lock(d->mutex);
    d->handler = std::move(handler);
}

// Gives a copy that later requests and ClearLog do not change. The order is that in which workers
// finished reading and checking, which can differ from the order of connecting.
QList<HttpLoggedRequest> HttpResponder::Requests() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

int HttpResponder::RequestCount() const
{
    std::lock_guard lock(d->mutex);
    return static_cast<int>(d->log.size());
}

// Counts accepted connections, including those that never sent a readable request, so it can
// exceed RequestCount. ClearLog does not reset it.
int HttpResponder::ConnectionCount() const
{
    std::lock_guard lock(d->mutex);
    return d->connections;
}

void HttpResponder::ClearLog()
{
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

void HttpResponder::Private::AcceptLoop()
{
    while (!stopping) {
        pollfd fds[2] = { { listenFd, POLLIN, 0 }, { wake[0], POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (stopping || (fds[1].revents & POLLIN))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex);
        ++connections;
        // Registered before the worker starts, so the destructor can find and shut down the socket
        // at any time the worker might be blocked on it.
        openFds.insert(fd);
        // Reap workers that have finished so a long-running simulator does not pile them up.
        for (auto it = workers.begin(); it != workers.end();) {
            // A worker sets done after its last use of the mutex, so joining it while holding the
            // mutex cannot deadlock.
            if (it->done->load()) {
                it->thread.join();
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers.push_back({ std::thread([this, fd, done] {
                               Serve(fd);
                               {
                                   // Erase and close happen under one lock. Otherwise the number
                                   // could be reused by a new connection in between, and the
                                   // destructor could shut down the wrong socket.
                                   std::lock_guard inner(mutex);
                                   openFds.erase(fd);
                                   ::close(fd);
                               }
                               done->store(true);
                           }),
            done });
    }
}

// The destructor notifies while holding the mutex, so the signal cannot fall between the test of
// stopping and the start of the wait.
void HttpResponder::Private::SleepUnlessStopping(int ms)
{
    std::unique_lock lock(mutex);
    stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping.load(); });
}

// Reads and discards what the peer still sends, and returns once it closes, fails or the responder
// stops. There is no time limit.
void HttpResponder::Private::WaitForPeerOrStop(int fd)
{
    char scratch[512];
    while (!stopping) {
        pollfd fds[2] = { { fd, POLLIN, 0 }, { wake[0], POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN)
            return;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(fd, scratch, sizeof scratch, 0);
            if (got <= 0)
                return; // the client gave up
        }
    }
}

// Collects bytes until the head and the announced body are there. False with malformed set earns a
// 400; false without it (peer gone, stopping, oversized head) closes without an answer.
bool HttpResponder::Private::ReadRequest(int fd, HttpLoggedRequest* request, bool* malformed)
{
    QByteArray data;
    qsizetype headEnd = -1;
    qsizetype bodyStart = 0;
    qsizetype bodyLength = 0;
    char buffer[4096];
    for (;;) {
        if (headEnd < 0) {
            const qsizetype crlf = data.indexOf("\r\n\r\n");
            const qsizetype lf = data.indexOf("\n\n");
            // Bare line feeds are accepted too, and whichever blank line comes first ends the
            // head, so a double line feed inside a body is not mistaken for it.
            if (crlf >= 0 && (lf < 0 || crlf < lf)) {
                headEnd = crlf;
                bodyStart = crlf + 4;
            } else if (lf >= 0) {
                headEnd = lf;
                bodyStart = lf + 2;
            }
            if (headEnd >= 0) {
                const QList<QByteArray> lines = data.left(headEnd).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                if (first.size() < 2) {
                    *malformed = true;
                    return false;
                }
                request->method = first[0];
                request->target = first[1];
                const qsizetype query = request->target.indexOf('?');
                request->path = query < 0 ? request->target : request->target.left(query);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const QByteArray line = lines[i].trimmed();
                    const qsizetype colon = line.indexOf(':');
                    // Lines without a colon, or with nothing before it, are skipped and do not
                    // fail the request.
                    if (colon > 0)
                        request->headers.append(
                            { line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
                }
                bool ok = false;
                const qsizetype length = request->Header("Content-Length").toLongLong(&ok);
                // A missing, unreadable or negative length counts as no body.
                bodyLength = ok && length > 0 ? std::min(length, kMaxBody) : 0;
            } else if (data.size() > kMaxHead) {
                return false;
            }
        }
        // Not a request line (a TLS handshake, say): refused like a real server does.
        if (!data.isEmpty() && !(data[0] >= 'A' && data[0] <= 'Z')) {
            *malformed = true;
            return false;
        }
        if (headEnd >= 0 && data.size() - bodyStart >= bodyLength) {
            // Bytes beyond the announced body are ignored, as a connection carries one request.
            request->body = data.mid(bodyStart, bodyLength);
            return true;
        }
        pollfd fds[2] = { { fd, POLLIN, 0 }, { wake[0], POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (stopping || (fds[1].revents & POLLIN))
            return false;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        data.append(buffer, got);
    }
}

// The handler is asked first, then the full target, then the path alone. For /a?x=1 a route of
// that exact text wins over /a, which serves any query.
HttpScript HttpResponder::Private::ScriptFor(const HttpLoggedRequest& request)
{
    std::function<std::optional<HttpScript>(const HttpLoggedRequest&)> dynamic;
    {
        std::lock_guard lock(mutex);
        // Copied so that it runs without the mutex: a handler may then call SetRoute or Requests
        // without deadlock. Several workers can be in it at once, and the credential fields of the
        // request are still unset.
        dynamic = handler;
    }
    if (dynamic) {
        if (auto script = dynamic(request))
            return *script;
    }
    std::lock_guard lock(mutex);
    if (routes.contains(request.target))
        return routes.value(request.target);
    if (routes.contains(request.path))
        return routes.value(request.path);
    return fallback;
}

// Fills authScheme and authUser even for a script that needs no login, where the result has no
// effect. True means the credentials match the scheme the script asks for.
bool HttpResponder::Private::CheckAuth(const HttpScript& script, HttpLoggedRequest* request)
{
    const QByteArray header = request->Header("Authorization");
    const qsizetype space = header.indexOf(' ');
    request->authScheme = space < 0 ? header : header.left(space);
    const QByteArray rest = space < 0 ? QByteArray() : header.mid(space + 1).trimmed();
    if (request->authScheme.compare("Basic", Qt::CaseInsensitive) == 0) {
        const QByteArray pair = QByteArray::fromBase64(rest);
        // Split at the first colon, so a password may contain more of them: ab:c:d is user ab with
        // password c:d.
        const qsizetype colon = pair.indexOf(':');
        request->authUser = colon < 0 ? pair : pair.left(colon);
        if (script.auth == HttpScript::Auth::Basic)
            return pair == script.user + ':' + script.password;
    } else if (request->authScheme.compare("Digest", Qt::CaseInsensitive) == 0) {
        const auto p = ParseDigestParams(rest);
        request->authUser = p.value("username");
        if (script.auth != HttpScript::Auth::Digest)
            return false;
        bool known = false;
        {
            std::lock_guard lock(mutex);
            known = nonces.count(p.value("nonce")) != 0;
        }
        // The uri must equal the full target including its query, because it enters the hash and
        // would otherwise vouch for another request.
        if (!known || p.value("username") != script.user || p.value("realm") != script.realm
            || p.value("uri") != request->target)
            return false;
        const QByteArray ha1 = Md5Hex(script.user + ':' + script.realm + ':' + script.password);
        const QByteArray ha2 = Md5Hex(request->method + ':' + p.value("uri"));
        const QByteArray qop = p.value("qop");
        // Without qop the older form of three parts applies; with it the count and the client
        // nonce are hashed as well.
        const QByteArray expected = qop.isEmpty()
            ? Md5Hex(ha1 + ':' + p.value("nonce") + ':' + ha2)
            : Md5Hex(ha1 + ':' + p.value("nonce") + ':' + p.value("nc") + ':' + p.value("cnonce")
                + ':' + qop + ':' + ha2);
        return expected == p.value("response");
    }
    return false;
}

QByteArray HttpResponder::Private::Challenge(const HttpScript& script)
{
    if (script.auth == HttpScript::Auth::Basic)
        return "Basic realm=\"" + script.realm + "\"";
    // Stored before the challenge goes out, so the client's second attempt, which comes on a new
    // connection and another worker, finds it known.
    const QByteArray nonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    {
        std::lock_guard lock(mutex);
        nonces.insert(nonce);
    }
    return "Digest realm=\"" + script.realm + "\", qop=\"auth\", nonce=\"" + nonce
        + "\", algorithm=MD5";
}

void HttpResponder::Private::Answer(int fd, const HttpScript& script)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(script.status) + ' '
        + (script.reason.isEmpty() ? ReasonPhrase(script.status) : script.reason) + "\r\n";
    // When left out, the client can tell the end of the body only by the close.
    if (script.contentLength)
        head += "Content-Length: " + QByteArray::number(script.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : script.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    if (!SendAll(fd, head.constData(), head.size()))
        return;
    if (script.chunkBytes <= 0) {
        SendAll(fd, script.body.constData(), script.body.size());
        return;
    }
    // Pieces are plain body bytes sent with pauses, not chunked transfer encoding. A body of 10
    // with chunkBytes 4 goes out as 4, 4 and 2, with a pause before the second and third.
    for (qsizetype at = 0; at < script.body.size() && !stopping; at += script.chunkBytes) {
        if (at > 0)
            SleepUnlessStopping(script.chunkDelayMs);
        const qsizetype n = std::min<qsizetype>(script.chunkBytes, script.body.size() - at);
        if (!SendAll(fd, script.body.constData() + at, n))
            return;
    }
}

void HttpResponder::Private::Serve(int fd)
{
    HttpLoggedRequest request;
    bool malformed = false;
    if (!ReadRequest(fd, &request, &malformed)) {
        if (malformed)
            Answer(fd, HttpScript::Text("Bad Request\n", 400));
        return;
    }
    const HttpScript script = ScriptFor(request);
    // Parsed for the log whatever the route asks for.
    const bool credentialsMatch = CheckAuth(script, &request);
    const bool passed = script.auth == HttpScript::Auth::None || credentialsMatch;
    request.authorized = passed;
    {
        std::lock_guard lock(mutex);
        // Logged before anything is sent, so a client that has its answer can already find the
        // request in the log, refused ones included.
        log.append(request);
    }
    if (!passed) {
        HttpScript refusal;
        refusal.status = 401;
        refusal.body = "Unauthorized\n";
        refusal.headers.append(qMakePair(QByteArray("WWW-Authenticate"), Challenge(script)));
        Answer(fd, refusal);
        return;
    }
    switch (script.behavior) {
    case HttpScript::Behavior::Silent:
        // Holds the connection open without a byte, so the client meets its own timeout.
        WaitForPeerOrStop(fd);
        return;
    case HttpScript::Behavior::Close:
        return;
    case HttpScript::Behavior::Answer:
        Answer(fd, script);
        // Let the client read everything before the close (no reset of unread data).
        ::shutdown(fd, SHUT_WR);
        WaitForPeerOrStop(fd);
        return;
    }
}

} // namespace vyra
