/*
 * Exercises the HTTP client from address parsing to finished transfers, mostly against a responder
 * on the loopback interface. The parser tests need no network; they fix which texts are refused
 * and how accepted ones are normalised. In the transfer tests a script is set as a route, Get
 * builds a request to it, and Perform blocks until it returns a response with an error kind, a
 * status and a body. What the responder logged then shows what really went over the wire. The test
 * clock and the trace sink are shared by the whole process, so the tests that set them also reset
 * them.
 */
#include "platform/core/HttpClient.h"

#include "platform/core/Clock.h"

#include "platform/core/Trace.h"
#include "sdk/vyrasite/HttpResponder.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>

using namespace vyra;

namespace {

// Builds a valid request with 5 s for each phase, so a broken test ends instead of hanging. Tests
// then change just the fields they are about.
HttpRequest Get(const HttpResponder& server, const QByteArray& target)
{
    HttpRequest r;
    r.url.host = QStringLiteral("127.0.0.1");
    r.url.port = server.Port();
    r.url.target = target;
    r.connectTimeoutMs = 5000;
    r.sendTimeoutMs = 5000;
    r.receiveTimeoutMs = 5000;
    return r;
}

// Sets proxy variables for the life of the object and restores them.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const QByteArray& proxy)
    {
        for (const char* name : kNames) {
            // The text getenv returns may be overwritten by the setenv below, so it is copied into
            // m_saved first.
            const char* old = std::getenv(name);
            // An empty optional marks a variable that was not set, which differs from one set to
            // an empty text.
            m_saved.append(old ? std::optional<QByteArray>(old) : std::nullopt);
            setenv(name, proxy.constData(), 1);
        }
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
    }
    ~ProxyEnvironment()
    {
        for (int i = 0; i < int(std::size(kNames)); ++i) {
            // A variable that did not exist before is removed, not left behind as an empty one.
            if (m_saved[i])
                setenv(kNames[i], m_saved[i]->constData(), 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char* kNames[]
        = { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" };
    // Runs parallel to kNames: entry i holds the former value of kNames[i].
    QList<std::optional<QByteArray>> m_saved;
};

} // namespace

// One address with its expected parts. Refused addresses give only the text and false, and the
// defaults fill the rest, which is then not compared.
struct UrlCase {
    const char* text;
    bool valid;
    bool secure = false;
    const char* host = "";
    // 0 means that the address names no port; the parser does not fill in 80 or 443.
    int port = 0;
    const char* target = "";
};

TEST(HttpUrlTest, ParsesOnlyWellFormedAddresses)
{
    const UrlCase cases[] = {
        { "http://127.0.0.1:8080/cgi-bin/system.cgi?action=get", true, false, "127.0.0.1", 8080,
            "/cgi-bin/system.cgi?action=get" },
        { "HTTPS://cam-1.example_site.local", true, true, "cam-1.example_site.local", 0, "/" },
        { "http://[fe80::1]:81/x", true, false, "fe80::1", 81, "/x" },
        { "http://host?a=1", true, false, "host", 0, "/?a=1" },
        { "http://host:0080/p q/\xc3\xa9", true, false, "host", 80, "/p%20q/%C3%A9" },
        // A typed port must never turn the host into user information.
        { "http://127.0.0.1:@x.io/cgi-bin/channels.cgi", false },
        { "http://user:pw@127.0.0.1/", false },
        { "http://127.0.0.1:80@x.io/", false },
        { "http://127.0.0.1:0/", false },
        { "http://127.0.0.1:65536/", false },
        { "http://127.0.0.1:80x/", false },
        { "http://127.0.0.1: 80/", false },
        { "http://127.0.0.1:/", false },
        { "http://127.0.0.1:80:81/", false },
        { "http://127.0.0.1:-80/", false },
        { "http:///path", false },
        { "http://a..b/", false },
        { "http://ho st/", false },
        { "http://host%2e/", false },
        { "http://host\\@x.io/", false },
        { "http://host/p#frag", false },
        { "http://host/p\r\nX-Injected: 1", false },
        { "http://[fe80::1/", false },
        { "http://[fe80::1%25eth0]/", false },
        { "http://[fe80::1]x/", false },
        { "ftp://host/", false },
        { "host:80/path", false },
        { "", false },
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.text);
        QString why;
        const auto url = ParseHttpUrl(QString::fromUtf8(c.text), &why);
        // ASSERT rather than EXPECT: on a mismatch the lines below would read an empty optional.
        ASSERT_EQ(url.has_value(), c.valid) << why.toStdString();
        if (!c.valid) {
            // A refusal has to come with a reason for the user.
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        EXPECT_EQ(url->secure, c.secure);
        EXPECT_EQ(url->host, QString::fromLatin1(c.host));
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->target, QByteArray(c.target));
    }
}

TEST(HttpUrlTest, PortTextsAndHostsAreCheckedOnTheirOwn)
{
    // 0 is the answer for a refused text, and so also for "0" itself. Leading zeros pass only up
    // to a point: "0080" is accepted in an address above, while the six digits of "000080" are
    // refused.
    const std::pair<const char*, int> ports[]
        = { { "1", 1 }, { "65535", 65535 }, { "554", 554 }, { "0", 0 }, { "65536", 0 },
              { "@x.io", 0 }, { "80 ", 0 }, { "+80", 0 }, { "", 0 }, { "000080", 0 } };
    for (const auto& [text, value] : ports)
        EXPECT_EQ(ParseHttpPort(QString::fromLatin1(text)), value) << text;

    // An IPv6 address is valid with or without brackets, but "a:b" is not one, so its colon makes
    // it invalid.
    const std::pair<const char*, bool> hosts[] = { { "192.168.1.10", true }, { "cam.local", true },
        { "::1", true }, { "[::1]", true }, { "x.io@127.0.0.1", false }, { "a/b", false },
        { "a:b", false }, { "", false }, { ".a", false }, { "a b", false } };
    for (const auto& [text, valid] : hosts)
        EXPECT_EQ(IsValidHttpHost(QString::fromLatin1(text)), valid) << text;
    // One character more than the 63 that DNS allows in a label.
    EXPECT_FALSE(IsValidHttpHost(QString(64, QLatin1Char('a'))));
}

TEST(HttpUrlTest, TextHoldsBracketsAndTraceTextDropsTheQuery)
{
    HttpUrl url;
    // The host is kept without brackets. ToString adds them, as otherwise the colon before the
    // port would look like part of the address.
    url.host = QStringLiteral("::1");
    url.port = 8080;
    url.target = "/cgi-bin/login.cgi?pass=secret";
    EXPECT_EQ(url.ToString(), QStringLiteral("http://[::1]:8080/cgi-bin/login.cgi?pass=secret"));
    EXPECT_EQ(url.ToTraceString(), QStringLiteral("http://[::1]:8080/cgi-bin/login.cgi"));
}

TEST(HttpUrlTest, RedirectLocationsAreReadAgainstTheAnsweringAddress)
{
    const HttpUrl from = *ParseHttpUrl(QStringLiteral("http://10.0.0.1:81/a/b?c"));
    const struct {
        const char* location;
        const char* expected; // empty: refused
    } cases[] = {
        { "/x/clip.avi", "http://10.0.0.1:81/x/clip.avi" },
        { "clip.avi?d=1#part", "http://10.0.0.1:81/a/clip.avi?d=1" },
        { " https://cam.local/z ", "https://cam.local/z" },
        { "//10.0.0.2/y", "http://10.0.0.2/y" },
        { "ftp://10.0.0.1/x", "" },
        { "http://user:pw@10.0.0.1/x", "" },
        { "http://bad host/x", "" },
    };
    for (const auto& c : cases) {
        const auto url = ResolveHttpLocation(from, c.location);
        // A refused location gives a null QString, which compares equal to the empty expected
        // text.
        EXPECT_EQ(url ? url->ToString() : QString(), QString::fromLatin1(c.expected)) << c.location;
    }
}

TEST(HttpClientTest, AnswersReachTheCallerAsTheyCame)
{
    HttpResponder server;
    ASSERT_TRUE(server.IsListening());
    HttpScript moved;
    moved.status = 302;
    // The target is a port other than the server's, so a client that followed it could not come
    // back with this 302.
    moved.headers.append(
        qMakePair(QByteArray("Location"), QByteArray("http://127.0.0.1:1/elsewhere")));
    server.SetRoute("/moved", moved);
    HttpScript text = HttpScript::Text("a=1\r\nb=2\n");
    text.headers.append(qMakePair(QByteArray("X-Extra"), QByteArray("yes")));
    server.SetRoute("/text", text);
    server.SetRoute("/error", HttpScript::Text("broken", 500));

    struct Case {
        const char* target;
        int status;
        QByteArray body;
    };
    // The last target has no route, and the responder answers it with 404 and an empty body.
    const Case cases[] = { { "/text", 200, "a=1\r\nb=2\n" }, { "/moved", 302, "" },
        { "/error", 500, "broken" }, { "/nothing-here", 404, "" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const HttpResponse r = HttpClient::Perform(Get(server, c.target));
        // Ok() speaks of the transfer and not of the status: 404 and 500 are complete answers too.
        EXPECT_TRUE(r.Ok()) << r.errorText.toStdString();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.ContentLength(), c.body.size());
    }
    const HttpResponse extra = HttpClient::Perform(Get(server, "/text"));
    // Sent as "X-Extra" and asked for in lower case: header names are compared without regard to
    // case.
    EXPECT_EQ(extra.Header("x-extra"), QByteArray("yes"));
    const HttpResponse redirect = HttpClient::Perform(Get(server, "/moved"));
    EXPECT_EQ(redirect.Header("Location"), QByteArray("http://127.0.0.1:1/elsewhere"));
    // Redirects are not followed: one request per call reached the server.
    EXPECT_EQ(server.RequestCount(), 6);
}

TEST(HttpClientTest, BasicAndDigestCredentialsAreAccepted)
{
    HttpResponder server;
    for (auto auth : { HttpScript::Auth::Basic, HttpScript::Auth::Digest }) {
        HttpScript s = HttpScript::Text("macAddress=00:11:22:33:44:55\n");
        s.auth = auth;
        s.user = "admin";
        // The colon matters for Basic, where user and password are joined by one and only the
        // first may split them. The space and the UTF-8 letter check that the bytes arrive
        // unchanged.
        s.password = "p:ss w\xc3\xb6rd";
        server.SetRoute(auth == HttpScript::Auth::Basic ? "/basic" : "/digest", s);
    }
    for (const char* target : { "/basic", "/digest" }) {
        for (bool rightPassword : { true, false }) {
            SCOPED_TRACE(std::string(target) + (rightPassword ? " right" : " wrong"));
            HttpRequest r = Get(server, target);
            r.user = QStringLiteral("admin");
            r.password
                = rightPassword ? QString::fromUtf8("p:ss w\xc3\xb6rd") : QStringLiteral("nope");
            const HttpResponse reply = HttpClient::Perform(r);
            // A wrong password is no transfer error; the caller has to look at the status, 401.
            EXPECT_TRUE(reply.Ok());
            EXPECT_EQ(reply.status, rightPassword ? 200 : 401);
            EXPECT_EQ(reply.body.startsWith("macAddress="), rightPassword);
        }
    }
    // The Digest exchange answered the challenge: a request with Digest credentials was let in.
    bool digestSeen = false;
    // A Digest exchange also logs the first request without credentials, so the search is for one
    // that has the scheme and was let in.
    for (const HttpLoggedRequest& logged : server.Requests())
        digestSeen |= logged.authScheme == "Digest" && logged.authorized;
    EXPECT_TRUE(digestSeen);
}

TEST(HttpClientTest, BodyCapKeepsTheFirstBytes)
{
    HttpResponder server;
    QByteArray big(150 * 1024, 'x');
    // Puts a changing letter at each 1000th byte, so that comparing bodies shows which part was
    // kept and not just how much.
    for (int i = 0; i < big.size(); i += 1000)
        big[i] = char('a' + (i / 1000) % 26);
    server.SetRoute("/big", HttpScript::Text(big));
    server.SetRoute("/exact", HttpScript::Text(big.left(1000)));

    HttpRequest r = Get(server, "/big");
    // The body has 150 * 1024 = 153600 bytes and the cap is 100 * 1024, so the last 51200 are
    // dropped. This counts as success with truncated set, not as an error.
    r.maxBodyBytes = 102400;
    HttpResponse reply = HttpClient::Perform(r);
    EXPECT_TRUE(reply.Ok());
    EXPECT_TRUE(reply.truncated);
    EXPECT_EQ(reply.body, big.left(102400));

    r = Get(server, "/exact");
    // A body exactly as long as the cap is whole; truncated must mean that bytes were lost.
    r.maxBodyBytes = 1000;
    reply = HttpClient::Perform(r);
    EXPECT_TRUE(reply.Ok());
    EXPECT_FALSE(reply.truncated);
    EXPECT_EQ(reply.body.size(), 1000);
}

TEST(HttpClientTest, TimeOutsBoundEachWaitAndTheDeadlineTheWholeTransfer)
{
    HttpResponder server;
    HttpScript silent;
    silent.behavior = HttpScript::Behavior::Silent;
    server.SetRoute("/silent", silent);
    HttpScript slow = HttpScript::Text(QByteArray(400, 's'));
    // Four chunks with 60 ms between them take about 180 ms or more, which is longer than the 150
    // ms time-out used below, while a single gap is shorter.
    slow.chunkBytes = 100;
    slow.chunkDelayMs = 60;
    server.SetRoute("/slow", slow);

    HttpRequest r = Get(server, "/silent");
    r.receiveTimeoutMs = 200;
    HttpResponse reply = HttpClient::Perform(r);
    EXPECT_EQ(reply.error, HttpError::Timeout);
    // No status line arrived, so the status stays 0.
    EXPECT_EQ(reply.status, 0);

    // Every gap is well inside the receive time-out although the whole body takes longer.
    r = Get(server, "/slow");
    r.receiveTimeoutMs = 150;
    reply = HttpClient::Perform(r);
    EXPECT_TRUE(reply.Ok()) << reply.errorText.toStdString();
    EXPECT_EQ(reply.body.size(), 400);

    // A peer that trickles its answer: no gap reaches the receive time-out, the total
    // deadline ends it all the same.
    HttpScript trickle = HttpScript::Text(QByteArray(4000, 't'));
    // Sent to the end, 4000 bytes at 50 ms each would take 200 s, so only the 600 ms deadline can
    // end this soon.
    trickle.chunkBytes = 1;
    trickle.chunkDelayMs = 50;
    server.SetRoute("/trickle", trickle);
    r = Get(server, "/trickle");
    r.receiveTimeoutMs = 1000;
    r.totalTimeoutMs = 600;
    QElapsedTimer spent;
    spent.start();
    reply = HttpClient::Perform(r);
    EXPECT_EQ(reply.error, HttpError::Timeout);
    // The upper bound is wide to allow for a busy machine; the lower one lets the deadline of 600
    // ms come up to 50 ms early.
    EXPECT_LT(spent.elapsed(), 3000);
    EXPECT_GE(spent.elapsed(), 550);
}

// A request whose caller sets no deadline of its own (a camera's CGI, Add Camera's probe) still
// ends within two minutes: a peer that trickles its answer, every gap well inside the receive
// time-out, cannot hold it; an answer that takes less comes through. The clock of the time-outs
// moves 2 s with every byte here.
TEST(HttpClientTest, TheDefaultDeadlineEndsARequestThatSetsNone)
{
    // At 2 s a byte, two minutes are used up after about 60 bytes: 50 bytes stay below that and
    // 150 go well beyond it.
    const struct {
        int bytes;
        bool ends; // by the deadline
    } cases[] = { { 50, false }, { 150, true } }; // 100 s and 300 s of answer
    for (const auto& c : cases) {
        HttpResponder server;
        HttpScript trickle = HttpScript::Text(QByteArray(c.bytes, 't'));
        trickle.chunkBytes = 1;
        trickle.chunkDelayMs = 20;
        server.SetRoute("/trickle", trickle);
        ManualClock clock;
        // Has to be set before Perform. Only the time-outs follow this clock; the responder still
        // sends in real time, 20 ms a byte.
        HttpClient::SetClockForTests(&clock);
        HttpRequest r = Get(server, "/trickle");
        r.receiveTimeoutMs = 0; // the gaps are bounded by nothing else
        int64_t bytes = 0;
        r.onBody = [&](const char*, size_t size) {
            bytes += int64_t(size);
            // One call may deliver several bytes, so the step grows with size: 3 bytes move the
            // clock by 6000 ms.
            clock.Advance(2000 * size);
            return true;
        };
        const HttpResponse reply = HttpClient::Perform(r);
        // Reset before the checks and before clock goes out of scope, or later requests would use
        // a destroyed object.
        HttpClient::SetClockForTests(nullptr);
        if (c.ends) {
            EXPECT_EQ(reply.error, HttpError::Timeout) << bytes << " bytes";
            EXPECT_LT(bytes, c.bytes);
        } else {
            EXPECT_TRUE(reply.Ok()) << reply.errorText.toStdString();
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

TEST(HttpClientTest, ConnectionFailuresAreReported)
{
    HttpRequest r;
    r.url.host = QStringLiteral("127.0.0.1");
    // Nothing listens on this port, so the connection is refused at once and no answer is read.
    r.url.port = test::ClosedLoopbackPort();
    HttpResponse reply = HttpClient::Perform(r);
    EXPECT_EQ(reply.error, HttpError::Connect);
    EXPECT_EQ(reply.status, 0);

    HttpResponder server;
    HttpScript hangUp;
    // Here the connection is made and then closed without an answer, which is reported as Transfer
    // and not as Connect.
    hangUp.behavior = HttpScript::Behavior::Close;
    server.SetRoute("/hangup", hangUp);
    reply = HttpClient::Perform(Get(server, "/hangup"));
    EXPECT_EQ(reply.error, HttpError::Transfer);
}

TEST(HttpClientTest, RefusedInputSendsNothing)
{
    HttpResponder server;
    struct Case {
        const char* why;
        // Breaks one field of a request that is otherwise valid.
        std::function<void(HttpRequest&)> spoil;
    };
    const Case cases[] = {
        { "host with user information",
            [](HttpRequest& r) { r.url.host = QStringLiteral("x.io@127.0.0.1"); } },
        { "port out of range", [](HttpRequest& r) { r.url.port = 70000; } },
        { "target without slash", [](HttpRequest& r) { r.url.target = "@127.0.0.1/"; } },
        { "target with line break", [](HttpRequest& r) { r.url.target = "/a\r\nX: y"; } },
        { "header with line break", [](HttpRequest& r) { r.headers = { "X-A: 1\r\nX-B: 2" }; } },
        { "header without name", [](HttpRequest& r) { r.headers = { ": 1" }; } },
        { "method with space", [](HttpRequest& r) { r.method = "GET /x"; } },
        { "proxy port",
            [](HttpRequest& r) {
                // A proxy host makes the proxy port count, and 0 is no usable port.
                r.proxyHost = QStringLiteral("127.0.0.1");
                r.proxyPort = 0;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh request for each case, so that a refusal can only come from the field spoiled in
        // this turn.
        HttpRequest r = Get(server, "/");
        c.spoil(r);
        const HttpResponse reply = HttpClient::Perform(r);
        EXPECT_EQ(reply.error, HttpError::InvalidRequest);
    }
    // Counts connections and not requests: the check has to happen before a socket is opened.
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST(HttpClientTest, ProxyOfTheEnvironmentIsIgnoredAndANamedOneIsUsed)
{
    HttpResponder server;
    server.SetRoute("/x", HttpScript::Text("direct"));
    {
        // The variables point to a port where nobody listens, so a client that obeyed them would
        // fail. The block ends the object's life before the proxy part starts.
        ProxyEnvironment dead("http://127.0.0.1:" + QByteArray::number(test::ClosedLoopbackPort()));
        const HttpResponse reply = HttpClient::Perform(Get(server, "/x"));
        EXPECT_TRUE(reply.Ok()) << reply.errorText.toStdString();
        EXPECT_EQ(reply.body, QByteArray("direct"));
    }
    // The responder stands in for a proxy: it sees the absolute address of the request.
    HttpResponder proxy;
    proxy.SetFallback(HttpScript::Text("via proxy"));
    HttpRequest r = Get(server, "/x");
    // The top-level domain "invalid" is reserved and does not resolve, so an answer shows that the
    // client left the name to the proxy.
    r.url.host = QStringLiteral("camera.invalid");
    r.url.port = 8080;
    r.proxyHost = QStringLiteral("127.0.0.1");
    r.proxyPort = proxy.Port();
    r.proxyUser = QStringLiteral("pu");
    r.proxyPassword = QStringLiteral("pp");
    const HttpResponse reply = HttpClient::Perform(r);
    EXPECT_EQ(reply.body, QByteArray("via proxy"));
    ASSERT_EQ(proxy.RequestCount(), 1);
    const HttpLoggedRequest logged = proxy.Requests().first();
    EXPECT_EQ(logged.target, QByteArray("http://camera.invalid:8080/x"));
    // Proxy credentials travel in their own header, as Basic with user and password joined by a
    // colon.
    EXPECT_EQ(logged.Header("Proxy-Authorization"), "Basic " + QByteArray("pu:pp").toBase64());
}

TEST(HttpClientTest, RequestCarriesMethodBodyAndHeaders)
{
    HttpResponder server;
    server.SetFallback(HttpScript::Text("ok"));
    HttpRequest r = Get(server, "/post?x=1");
    r.method = "POST";
    r.body = QByteArray(3000, 'b');
    // The first and the last name differ only in case and count as one header: the later value
    // replaces the earlier, so "3" arrives and "1" does not.
    r.headers = { "X-One: 1", "X-Two: 2", "x-one: 3" };
    r.userAgent = "Probe/1.0";
    const HttpResponse reply = HttpClient::Perform(r);
    EXPECT_TRUE(reply.Ok());
    ASSERT_EQ(server.RequestCount(), 1);
    const HttpLoggedRequest logged = server.Requests().first();
    EXPECT_EQ(logged.method, QByteArray("POST"));
    EXPECT_EQ(logged.target, QByteArray("/post?x=1"));
    EXPECT_EQ(logged.body, r.body);
    EXPECT_EQ(logged.Header("X-One"), QByteArray("3"));
    EXPECT_EQ(logged.Header("X-Two"), QByteArray("2"));
    EXPECT_EQ(logged.Header("User-Agent"), QByteArray("Probe/1.0"));
    // No type or Expect round trip of the client's own.
    EXPECT_TRUE(logged.Header("Content-Type").isEmpty());
    // With an Expect header the client would hold the body back until an interim answer came,
    // which costs a round trip or a wait.
    EXPECT_TRUE(logged.Header("Expect").isEmpty());
    // No user is set in this request, so no credentials may be sent.
    EXPECT_TRUE(logged.Header("Authorization").isEmpty());
}

TEST(HttpClientTest, StreamingSinkPhasesAndAbort)
{
    HttpResponder server;
    server.SetRoute("/file", HttpScript::Text(QByteArray(5000, 'f')));
    HttpRequest r = Get(server, "/file");
    QByteArray sunk;
    QList<HttpPhase> phases;
    // Returning true asks for more data; the bytes go to the sink instead of the response.
    r.onBody = [&](const char* data, size_t size) {
        sunk.append(data, qsizetype(size));
        return true;
    };
    r.onPhase = [&](HttpPhase phase, const QString&) { phases.append(phase); };
    HttpResponse reply = HttpClient::Perform(r);
    EXPECT_TRUE(reply.Ok());
    EXPECT_EQ(sunk.size(), 5000);
    // With a sink the body stays empty; a caller gets the data in one place or the other.
    EXPECT_TRUE(reply.body.isEmpty());
    // Checked before the next Perform, because onPhase stays set in r and would append the phases
    // of that transfer too.
    EXPECT_EQ(phases,
        (QList<HttpPhase> { HttpPhase::Resolving, HttpPhase::Connecting, HttpPhase::Connected }));

    // Refuses the first block, which ends the transfer as Aborted and not as Transfer.
    r.onBody = [](const char*, size_t) { return false; };
    reply = HttpClient::Perform(r);
    EXPECT_EQ(reply.error, HttpError::Aborted);

    HttpScript silent;
    silent.behavior = HttpScript::Behavior::Silent;
    server.SetRoute("/silent", silent);
    // Set before the request starts, so the test does not depend on timing. The silent route makes
    // sure that no answer can come first.
    std::atomic<bool> stop { true };
    r = Get(server, "/silent");
    r.abort = &stop;
    reply = HttpClient::Perform(r);
    EXPECT_EQ(reply.error, HttpError::Aborted);
}

TEST(HttpClientTest, TlsIsVerified)
{
    // https against a plain-HTTP port: the handshake fails.
    HttpResponder plain;
    plain.SetFallback(HttpScript::Text("plain"));
    HttpRequest r = Get(plain, "/");
    // Only the scheme changes; the port still belongs to the plain responder, which cannot answer
    // a TLS greeting.
    r.url.secure = true;
    HttpResponse reply = HttpClient::Perform(r);
    EXPECT_EQ(reply.error, HttpError::Tls) << reply.errorText.toStdString();

    // A self-signed certificate is refused (needs the openssl program).
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    // Stands after the first check, so that part also runs on machines without the program.
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl program not found";
    const QString dir = test::MakeTempDir(QStringLiteral("tls"));
    const QString cert = dir + QStringLiteral("/cert.pem");
    const QString key = dir + QStringLiteral("/key.pem");
    QProcess make;
    // The -nodes option leaves the key without a passphrase, so neither run of openssl stops to
    // ask for one.
    make.start(openssl,
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-days"), QStringLiteral("1"),
            QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert });
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    const int port = test::ClosedLoopbackPort();
    QProcess server;
    // Puts both output channels into one stream, so the loop below finds the banner on whichever
    // it is printed.
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(openssl,
        { QStringLiteral("s_server"), QStringLiteral("-accept"), QString::number(port),
            QStringLiteral("-cert"), cert, QStringLiteral("-key"), key, QStringLiteral("-www") });
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray banner;
    // A started process is not yet listening. Without this wait the client could get a Connect
    // error where Tls is expected. The loop ends at the banner, or when 10 s pass without new
    // output.
    while (!banner.contains("ACCEPT") && server.waitForReadyRead(10000))
        banner += server.readAll();
    ASSERT_TRUE(banner.contains("ACCEPT")) << banner.toStdString();
    // The request still has the secure flag from above and now goes to a real TLS server.
    r.url.port = port;
    reply = HttpClient::Perform(r);
    EXPECT_EQ(reply.error, HttpError::Tls) << reply.errorText.toStdString();
    // The handshake was broken off before a request was sent, so there is no HTTP status.
    EXPECT_EQ(reply.status, 0);
    // The server runs until it is stopped; waiting afterwards lets the process end before its
    // QProcess is destroyed.
    server.kill();
    server.waitForFinished(5000);
}

TEST(HttpClientTest, CredentialsNeverReachTheTrace)
{
    QString trace;
    // The sink writes to a local variable by reference, so it has to be removed before the test
    // returns.
    SetTraceSink([&](const QString& line) { trace += line; });
    HttpRequest r;
    r.url.host = QStringLiteral("127.0.0.1");
    r.url.port = test::ClosedLoopbackPort();
    r.url.target = "/cgi-bin/login.cgi?pw=Query5ecret";
    // The query, user, password and proxy user share the ending "5ecret", so one search finds a
    // leak of each of them. No harmless part of the request holds it.
    r.user = QStringLiteral("User5ecret");
    r.password = QStringLiteral("Pass5ecret");
    r.proxyUser = QStringLiteral("Proxy5ecret");
    HttpClient::Perform(r); // refused connection
    // The same secrets now take the path of a refused request, whose trace text may differ from
    // that of a failed connection.
    r.headers = { "Bad\r\nHeader" };
    HttpClient::Perform(r); // refused request
    SetTraceSink({});
    // Without a traced line the next check would pass and prove nothing.
    EXPECT_FALSE(trace.isEmpty());
    EXPECT_FALSE(trace.contains(QLatin1String("5ecret"))) << trace.toStdString();
}
