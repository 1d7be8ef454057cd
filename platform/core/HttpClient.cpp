/*
 * Runs one HTTP exchange on the calling thread through libcurl's multi interface and returns the
 * answer, or an error kind with its text. A request is checked before libcurl is set up for it;
 * then a loop drives the transfer and, between steps, tests the abort flag and the time-outs. The
 * callbacks run inside that loop's libcurl calls, so the Transfer record they share with it needs
 * no lock. How the loop ended decides the error that is reported.
 */
#include "platform/core/HttpClient.h"

#include "platform/core/Clock.h"

#include "platform/core/Trace.h"

#include <QCoreApplication>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace vyra {

namespace {

// Space, colon and line breaks are outside this set, so a name that passes cannot run into its
// value or the next line.
bool IsTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(const QByteArray& text)
{
    // The emptiness test is needed because all_of is true for an empty range.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// A line break inside a value would start a new header line on the wire, and a NUL would cut the
// text short as a C string.
bool HasLineBreakOrNul(const QByteArray& text)
{
    return std::any_of(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Lower-cased so that names match in any spelling. A line without a colon gives an empty name,
// which IsToken then refuses.
QByteArray HeaderName(const QByteArray& line)
{
    const int colon = line.indexOf(':');
    return colon < 0 ? QByteArray() : line.left(colon).trimmed().toLower();
}

void GlobalInit()
{
    // libcurl's global set-up must be complete before its other calls; threads making their first
    // request together wait here for the one that runs it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::atomic<Clock*> g_testClock { nullptr };

// Milliseconds of the time-outs' clock: the steady clock, or a test's.
int64_t NowMs()
{
    if (Clock* clock = g_testClock.load())
        return int64_t(clock->NowMs());
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the callbacks of one transfer share with the loop that drives it.
struct Transfer {
    const HttpRequest* request = nullptr;
    HttpResponse* response = nullptr;
    // Until this is set, only the connect and total limits apply, not the idle ones.
    bool connected = false;
    bool sending = false;
    // No real count is -1, so the first progress call registers as activity.
    curl_off_t lastUp = -1;
    curl_off_t lastDown = -1;
    int64_t lastActivity = NowMs();
    // Tells a stop at maxBodyBytes, which counts as success, from a failed write; libcurl reports
    // both as a write error.
    bool capped = false;
    bool sinkStopped = false;

    void Touch() { lastActivity = NowMs(); }
};

// libcurl passes one complete header line per call and fails the transfer if the returned count
// differs from n.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->Touch();
    QByteArray line(data, static_cast<qsizetype>(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // A blank line ends a header block, so onHeaders can run more than once in a transfer: for an
    // interim response or a 401 round as well as for the final answer.
    if (line.isEmpty()) {
        if (t->request->onHeaders && t->response->status != 0)
            t->request->onHeaders(*t->response);
        return n;
    }
    if (line.startsWith("HTTP/")) {
        // A new response (an interim one or the answer after an authentication round)
        // replaces what an earlier one left.
        t->response->headers.clear();
        t->response->body.clear();
        t->response->truncated = false;
        // "HTTP/1.1 404 Not Found" gives "404" as parts[1]; an unreadable number leaves the
        // earlier status in place.
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() >= 2) {
            bool ok = false;
            const int status = parts[1].toInt(&ok);
            if (ok)
                t->response->status = status;
        }
        return n;
    }
    // Only the first colon splits: "X: a:b" becomes "X" and "a:b". Repeated names are all kept, in
    // order of arrival.
    const int colon = line.indexOf(':');
    if (colon > 0)
        t->response->headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->Touch();
    // With a sink set, the bytes bypass response->body, and maxBodyBytes is not applied.
    if (t->request->onBody) {
        if (!t->request->onBody(data, n)) {
            // Returning 0 makes libcurl end with a write error; this flag lets Perform report it
            // as Aborted instead.
            t->sinkStopped = true;
            return 0;
        }
        return n;
    }
    const qint64 cap = t->request->maxBodyBytes;
    QByteArray& body = t->response->body;
    // With a cap of 10 and 8 bytes kept, a chunk of 5 adds 2 and stops, while a chunk of 2 fits
    // exactly and is not marked truncated. A negative cap means no limit.
    if (cap >= 0 && body.size() + static_cast<qint64>(n) > cap) {
        body.append(data, static_cast<qsizetype>(cap - body.size()));
        t->response->truncated = true;
        t->capped = true;
        return 0; // ends the transfer; what was kept is the answer
    }
    body.append(data, static_cast<qsizetype>(n));
    return n;
}

int OnProgress(
    void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow)
{
    auto* t = static_cast<Transfer*>(user);
    // libcurl also calls this when nothing moves, so only changed counters count as activity;
    // touching on each call would keep the idle limits from expiring.
    if (upNow != t->lastUp || downNow != t->lastDown) {
        t->lastUp = upNow;
        t->lastDown = downNow;
        t->Touch();
    }
    // With 400 of 1000 bytes sent this is true; at 1000, or with no body, it is false and the
    // receive limit applies.
    t->sending = upTotal > 0 && upNow < upTotal;
    return 0;
}

// libcurl calls this once the connection is ready and before it sends a request, so it can run
// again for an authentication round.
int OnConnected(void* user, char* primaryIp, char*, int, int)
{
    auto* t = static_cast<Transfer*>(user);
    t->connected = true;
    t->Touch();
    if (t->request->onPhase)
        t->request->onPhase(HttpPhase::Connected, QString::fromLatin1(primaryIp));
    return CURL_PREREQFUNC_OK;
}

// Runs for each address libcurl tries, so Connecting may be reported several times for one host.
curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->request->onPhase) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = nullptr;
        if (address->family == AF_INET)
            raw = &reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr;
        else if (address->family == AF_INET6)
            raw = &reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr;
        if (raw)
            inet_ntop(address->family, raw, text, sizeof text);
        t->request->onPhase(HttpPhase::Connecting, QString::fromLatin1(text));
    }
    // SOCK_CLOEXEC keeps the socket out of programs started while the request runs.
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

HttpError MapCurlError(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return HttpError::None;
    // libcurl's own connect limit ends here too, so it is reported like the limits kept by the
    // loop in Perform.
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return HttpError::Connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
        return HttpError::Tls;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_FUNCTION_ARGUMENT:
        return HttpError::InvalidRequest;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpError::Aborted;
    default:
        return HttpError::Transfer;
    }
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

HttpResponse Fail(HttpError error, const QString& text)
{
    HttpResponse r;
    r.error = error;
    r.errorText = text;
    return r;
}

// Checks the request and builds the header list; an error text when something is refused.
QString ValidateRequest(const HttpRequest& request, std::unique_ptr<curl_slist, ListDeleter>* list)
{
    const HttpUrl& url = request.url;
    if (!IsValidHttpHost(url.host))
        return QStringLiteral("invalid host");
    if (url.port < 0 || url.port > 65535)
        return QStringLiteral("invalid port");
    if (!NormaliseHttpTarget(url.target))
        return QStringLiteral("invalid target");
    if (!IsToken(request.method))
        return QStringLiteral("invalid method");
    if (HasLineBreakOrNul(request.userAgent))
        return QStringLiteral("invalid user agent");
    // The proxy port is checked only when a proxy host is named.
    if (!request.proxyHost.isEmpty()) {
        if (!IsValidHttpHost(request.proxyHost) || request.proxyPort < 1
            || request.proxyPort > 65535)
            return QStringLiteral("invalid proxy");
    }
    // Later lines replace earlier ones of the same name.
    QList<QByteArray> lines;
    for (const QByteArray& line : request.headers) {
        const QByteArray name = HeaderName(line);
        if (!IsToken(name) || HasLineBreakOrNul(line))
            return QStringLiteral("invalid header line");
        // "Accept: a" followed by "ACCEPT: b" leaves only the second line, at its later position.
        lines.removeIf([&](const QByteArray& l) { return HeaderName(l) == name; });
        lines.append(line);
    }
    auto has = [&](const char* name) {
        return std::any_of(
            lines.begin(), lines.end(), [&](const QByteArray& l) { return HeaderName(l) == name; });
    };
    // No type of our own for a body, and no "Expect: 100-continue" round trip.
    if (!has("content-type"))
        lines.append("Content-Type:");
    // To libcurl, a line with nothing after the colon means leaving out the header it would add
    // itself, not sending an empty one.
    if (!has("expect"))
        lines.append("Expect:");
    curl_slist* head = nullptr;
    for (const QByteArray& line : lines) {
        // The text is copied into the list, so it outlives lines. A failed append returns null and
        // leaves the old list intact, hence the separate pointer.
        curl_slist* next = curl_slist_append(head, line.constData());
        if (!next) {
            curl_slist_free_all(head);
            return QStringLiteral("out of memory");
        }
        head = next;
    }
    list->reset(head);
    return {};
}

} // namespace

// The first match wins when a name repeats; a missing header and one without a value both read as
// empty.
QByteArray HttpResponse::Header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

qint64 HttpResponse::ContentLength() const
{
    const QByteArray text = Header("Content-Length");
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // "12" gives 12; a missing, negative or unreadable value such as "12, 12" gives -1.
    return ok && value >= 0 ? value : -1;
}

void HttpClient::SetClockForTests(Clock* clock)
{
    // Running requests read the clock anew on each check, so a change in mid-request would mix two
    // time bases. libcurl's own connect limit does not follow this clock.
    g_testClock = clock;
}

HttpResponse HttpClient::Perform(const HttpRequest& request)
{
    // Declared before the handles so that it is freed after them: libcurl keeps a pointer to the
    // list, not a copy.
    std::unique_ptr<curl_slist, ListDeleter> headerList;
    const QString refused = ValidateRequest(request, &headerList);
    const QString where = request.url.ToTraceString();
    if (!refused.isEmpty()) {
        Trace(QStringLiteral("HttpClient: request refused (%1)").arg(refused));
        return Fail(HttpError::InvalidRequest, refused);
    }

    GlobalInit();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        return Fail(HttpError::Transfer, QStringLiteral("out of memory"));

    HttpResponse response;
    Transfer t;
    t.request = &request;
    t.response = &response;

    CURL* h = easy.get();
    const QByteArray urlText = request.url.ToString().toUtf8();
    const QByteArray user = request.user.toUtf8();
    const QByteArray password = request.password.toUtf8();
    const QByteArray agent = request.userAgent.isEmpty()
        ? QCoreApplication::applicationName().toUtf8()
        : request.userAgent;
    // Zeroed so that an empty buffer later means libcurl left no detail, and the general text for
    // its code is used.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is returned to the caller as a plain 3xx answer with its Location header.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Signal-based time-outs do not work with requests on several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // An ended or timed-out request does not wait for a name look-up in progress: the system's
    // resolver cannot be interrupted, and a silent name server would hold the request until the
    // resolver gives up. libcurl leaves its look-up thread to finish and free itself alone.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // The first check verifies the certificate chain, the second that the certificate names this
    // host; accepting untrusted certificates turns off both.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, request.acceptUntrustedCertificates ? 0L : 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, request.acceptUntrustedCertificates ? 0L : 2L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    if (!agent.isEmpty())
        curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());

    // The environment never chooses a proxy for us.
    QByteArray proxy;
    const QByteArray proxyUser = request.proxyUser.toUtf8();
    const QByteArray proxyPassword = request.proxyPassword.toUtf8();
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    if (request.proxyHost.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    } else {
        // The proxy itself is spoken to over plain HTTP; libcurl tunnels https targets through it
        // with CONNECT.
        proxy = ("http://" + HttpHostForUrl(request.proxyHost) + QLatin1Char(':')
            + QString::number(request.proxyPort))
                    .toUtf8();
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.constData());
        if (!request.proxyUser.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }

    if (!request.user.isEmpty() && request.auth != HttpAuth::None) {
        // With both schemes allowed, libcurl first asks without credentials and picks from what
        // the server offers, so a 401 may pass through OnHeader before the final answer. Basic
        // alone is sent at once.
        const long mask = request.auth == HttpAuth::Basic
            ? static_cast<long>(CURLAUTH_BASIC)
            : static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST);
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, mask);
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }

    // A GET with a body takes the last branch, where POSTFIELDS would make it a POST and
    // CUSTOMREQUEST puts the word GET back.
    if (request.method == "GET" && request.body.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        // Merely renaming the method to HEAD would leave libcurl waiting for the body that
        // Content-Length announces.
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        if (request.method == "POST" || !request.body.isEmpty()) {
            // The explicit size lets the body hold zero bytes and makes an empty POST send a
            // length of 0.
            curl_easy_setopt(
                h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            // libcurl does not copy this data, so request.body must stay unchanged until Perform
            // returns.
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
        }
        if (request.method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }

    // To libcurl, 0 means its built-in default connect limit, not an endless wait.
    curl_easy_setopt(
        h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(0, request.connectTimeoutMs)));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    // Progress calls are off by default; without them sending would stay false and the send limit
    // would never apply.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &t);

    if (request.onPhase)
        request.onPhase(HttpPhase::Resolving, request.url.host);

    // Name look-up and connecting count towards the total limit, as the timer starts before the
    // first step.
    const int64_t started = NowMs();
    curl_multi_add_handle(multi.get(), h);
    bool timedOut = false;
    bool aborted = false;
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi.get(), &running);
        if (mc != CURLM_OK) {
            // This code is not listed in MapCurlError, so a failure of the multi handle is
            // reported as Transfer.
            result = CURLE_FAILED_INIT;
            break;
        }
        // Completion is tested before the abort flag and the limits, so an answer that has fully
        // arrived is kept even if its time ran out in the same pass.
        if (!running) {
            int left = 0;
            // The transfer's own result comes only through this queue; mc speaks for the multi
            // handle alone.
            while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
                if (msg->msg == CURLMSG_DONE)
                    result = msg->data.result;
            }
            break;
        }
        // Setting the flag does not wake the poll below; it is noticed on the next pass, after a
        // wait of at most 100 ms.
        if (request.abort && request.abort->load()) {
            aborted = true;
            break;
        }
        // Once connected, every wait for the peer is bounded on its own: sending while the
        // body goes out, receiving from then on.
        int waitMs = 100;
        if (request.totalTimeoutMs > 0) {
            const int64_t spent = NowMs() - started;
            if (spent >= request.totalTimeoutMs) {
                timedOut = true;
                break;
            }
            // With a limit of 1000 and 950 spent, the wait shrinks from 100 to 50, so the limit is
            // not overrun by a full poll.
            waitMs = static_cast<int>(std::min<long long>(waitMs, request.totalTimeoutMs - spent));
        }
        if (t.connected) {
            const int limit = t.sending ? request.sendTimeoutMs : request.receiveTimeoutMs;
            // A limit of 0 or less leaves this kind of wait unbounded.
            if (limit > 0) {
                const int64_t idle = NowMs() - t.lastActivity;
                if (idle >= limit) {
                    timedOut = true;
                    break;
                }
                waitMs = std::min(waitMs, static_cast<int>(limit - idle));
            }
        }
        // Returns early when a socket is ready, and also sleeps while there is no socket yet, so
        // the loop does not spin during a look-up. The wait is in real time even under a test
        // clock.
        curl_multi_poll(multi.get(), nullptr, 0, std::max(1, waitMs), nullptr);
    }
    // A final code from libcurl replaces the status OnHeader parsed; 0 means it has none, and the
    // parsed one stays.
    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0)
        response.status = static_cast<int>(status);
    // The easy handle must leave the multi handle before either is cleaned up.
    curl_multi_remove_handle(multi.get(), h);

    // The loop's own endings are tested first because result is still CURLE_OK after them and
    // would read as success. Headers and body received so far stay in the response.
    if (timedOut) {
        response.error = HttpError::Timeout;
        response.errorText = QStringLiteral("no answer within the time-out");
    } else if (aborted || t.sinkStopped) {
        response.error = HttpError::Aborted;
        response.errorText = QStringLiteral("aborted");
    } else if (t.capped && result == CURLE_WRITE_ERROR) {
        response.error = HttpError::None;
    } else {
        // A 404 or 500 is still CURLE_OK, so callers must look at the status as well as the error.
        response.error = MapCurlError(result);
        if (result != CURLE_OK)
            response.errorText
                = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
    }
    if (!response.Ok())
        Trace(QStringLiteral("HttpClient: %1 %2 failed: %3")
                  .arg(QString::fromLatin1(request.method), where, response.errorText));
    return response;
}

} // namespace vyra
