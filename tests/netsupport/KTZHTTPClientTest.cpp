/*
 * Runs the raw HTTP client, the proxy rules, the form login and the digital input poller against
 * small servers on the local machine that answer from a script. For the client the path is: queue
 * a reply, send the request, wait for the exchange to end, then collect header and body. The proxy
 * options and the adapter probe are shared by the whole process, so a test that replaces them has
 * to put them back.
 */
#include "netsupport/KTZHTTPClient.h"
#include "netsupport/KTZDIPoller.h"
#include "netsupport/KTZHTTPConnection.h"
#include "netsupport/KTZProxyRule.h"
#include "platform/core/NetAdapters.h"
#include "sdk/vyrasite/HttpResponder.h"
#include "tests/common/ScriptedTcpServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace CKTZ;
using vyra::HttpResponder;
using vyra::HttpScript;
using vyra::test::ScriptedTcpServer;

namespace {

// The outcome of GetBody is kept beside the text because an empty body alone doesn't tell a failed
// response from an empty one.
struct RawResult {
    std::string header;
    std::string body;
    bool bodyRead = false; // what GetBody said
};

// One raw request against a server that answers with the given pieces and then closes (or
// not).
RawResult RawExchange(const QList<QByteArray>& pieces, bool closeAfter)
{
    // The scripted reply goes out once the blank line that ends the request has come in. With
    // closeAfter false the connection stays open, so the client has to find the end of the
    // response by itself; Wait has no time limit, and a missed end would hang here.
    ScriptedTcpServer server;
    server.AddReply("\r\n\r\n", pieces, closeAfter);
    CKTZHTTPClient client;
    EXPECT_TRUE(client.RequestText("127.0.0.1", server.Port(), "GET / HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(client.Wait(kInfinite), kWaitObject0);
    RawResult r;
    client.GetHeader(r.header);
    r.bodyRead = client.GetBody(r.body);
    // GetBody and Failed must tell the same story for every response.
    EXPECT_EQ(r.bodyRead, !client.Failed());
    return r;
}

// Installs proxy options for the life of the object. The destructor clears the source instead of
// bringing back the one before, so with nested scopes the newest counts, and once it goes no
// options are left, even if an outer scope is still alive.
class ProxyOptionsScope {
public:
    explicit ProxyOptionsScope(KTZProxyOptions options)
    {
        SetProxyOptionsSource([options] { return options; });
    }
    ~ProxyOptionsScope() { SetProxyOptionsSource({}); }
};

} // namespace

TEST(KTZHTTPClient, ResponseEndsByItsRules)
{
    // 32 bytes more than the 7168 at which a response without a length is cut, so the cut shows in
    // the result.
    const std::string big(7200, 'b');
    std::string large(100000, 'x');
    for (size_t i = 0; i < large.size(); i += 1000)
        large[i] = char('0' + i / 1000 % 10); // a shifted or lost read shows
    // close says whether the server hangs up after its pieces; read is what GetBody should return,
    // false only for the rows with a refused length.
    struct Case {
        const char* name;
        QList<QByteArray> pieces;
        bool close;
        std::string body;
        bool read = true;
    };
    // A valid length decides first, and bytes beyond it are dropped. Without one the body ends at
    // 7168 bytes, at a blank line or when the server closes, whichever the row sets up.
    // "Content-Length:5" lacks the space, so its length is ignored and all eight characters
    // arrive. 67108865 is one more than 64 MiB.
    const Case cases[] = {
        { "content length over two reads",
            { "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nab", "cde" }, false, "abcde" },
        { "extra bytes after the length", { "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nabcdef" },
            false, "ab" },
        { "no length: 7168 bytes",
            { QByteArray("HTTP/1.0 200 OK\r\n\r\n") + QByteArray::fromStdString(big) }, false,
            big.substr(0, 7168) },
        { "no length: a blank line in the body", { "HTTP/1.0 200 OK\r\n\r\nline\r\n\r\n" }, false,
            "line\r\n\r\n" },
        { "no length: the server closes", { "HTTP/1.0 200 OK\r\n\r\npartial" }, true, "partial" },
        { "one character after the colon counts as missing",
            { "HTTP/1.0 200 OK\r\nContent-Length:5\r\n\r\nabcdefgh" }, true, "abcdefgh" },
        { "a body far above 64 KiB is read whole",
            { "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n"
                + QByteArray::fromStdString(large) },
            false, large },
        { "a negative length fails with an empty body",
            { "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nabc" }, false, "", false },
        { "a length above the bound fails with an empty body",
            { "HTTP/1.0 200 OK\r\nContent-Length: 67108865\r\n\r\nabc" }, false, "", false },
    };
    for (const Case& c : cases) {
        const RawResult r = RawExchange(c.pieces, c.close);
        EXPECT_EQ(r.body, c.body) << c.name;
        EXPECT_EQ(r.bodyRead, c.read) << c.name;
        // The header is handed out complete, from the status line to its blank line, even when the
        // body was refused.
        EXPECT_EQ(r.header.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << c.name;
        EXPECT_EQ(r.header.substr(r.header.size() - 4), "\r\n\r\n") << c.name;
    }
    // The lower-case "length" is accepted too. A number that is too large gives -1, also when it
    // doesn't fit in 32 bits, while a value with no line end after it falls back to the default
    // length.
    EXPECT_EQ(ParseRawContentLength("Content-length: 12\r\n"), 12);
    EXPECT_EQ(ParseRawContentLength("Content-Length: 100000\r\n"), 100000);
    EXPECT_EQ(ParseRawContentLength("Content-Length: 67108864\r\n"), 64 << 20);
    EXPECT_EQ(ParseRawContentLength("Content-Length: 67108865\r\n"), -1);
    EXPECT_EQ(ParseRawContentLength("Content-Length: 99999999999\r\n"), -1);
    EXPECT_EQ(ParseRawContentLength("Content-Length: 7"), CKTZHTTPClient::kDefaultLength);
}

// A second request while the first is held (its answer not collected yet) is refused and leaves
// the first answer as it came.
TEST(KTZHTTPClient, RequestWhileTheLastIsHeldIsRefusedAndKeepsItsAnswer)
{
    ScriptedTcpServer server;
    server.AddReply("\r\n\r\n", { "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nfirst" }, false);
    CKTZHTTPClient client;
    ASSERT_TRUE(client.RequestText("127.0.0.1", server.Port(), "GET /a HTTP/1.0\r\n\r\n"));
    ASSERT_EQ(client.Wait(kInfinite), kWaitObject0);
    // The exchange itself is over, since Wait has returned, yet the client still counts as held;
    // both ways of sending have to check for this.
    EXPECT_FALSE(client.Request("127.0.0.1", server.Port(), "GET /b HTTP/1.0\r\n\r\n"));
    EXPECT_FALSE(client.RequestText("127.0.0.1", server.Port(), "GET /c HTTP/1.0\r\n\r\n"));
    std::string header, body;
    client.GetHeader(header);
    EXPECT_TRUE(client.GetBody(body));
    EXPECT_EQ(body, "first");
    EXPECT_EQ(header.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    client.Close(1000);
}

TEST(KTZHTTPClient, BlankLineSearchCostsLinearTimeInTheBody)
{
    // Several MiB of text lines, read in 1024-byte pieces: each byte is searched about once,
    // not once per read. The second body is shorter than its length and ends on its blank
    // line; its server closes too, so a missed blank line cannot hang the test.
    std::string lines;
    // Every line carries its own offset, so a lost or repeated piece changes the text, and no line
    // is empty, so no blank line turns up early.
    while (lines.size() < (6u << 20))
        lines += "line " + std::to_string(lines.size()) + "\r\n";
    const std::string length = std::to_string(lines.size());
    // The lines plus the final blank line are two bytes longer than the text, which leaves this
    // body 98 bytes short of its announced length.
    const std::string longer = std::to_string(lines.size() + 100);
    struct Case {
        const char* name;
        QList<QByteArray> pieces;
        bool close;
        std::string body;
    };
    const Case cases[] = {
        { "a large body read to its length",
            { QByteArray::fromStdString(
                "HTTP/1.0 200 OK\r\nContent-Length: " + length + "\r\n\r\n" + lines) },
            false, lines },
        { "a large body that ends on a blank line",
            { QByteArray::fromStdString(
                "HTTP/1.0 200 OK\r\nContent-Length: " + longer + "\r\n\r\n" + lines + "\r\n") },
            true, lines + "\r\n" },
    };
    for (const Case& c : cases) {
        ScriptedTcpServer server;
        server.AddReply("\r\n\r\n", c.pieces, c.close);
        CKTZHTTPClient client;
        ASSERT_TRUE(client.RequestText("127.0.0.1", server.Port(), "GET / HTTP/1.0\r\n\r\n"));
        ASSERT_EQ(client.Wait(kInfinite), kWaitObject0);
        std::string body;
        EXPECT_TRUE(client.GetBody(body)) << c.name;
        // Compared inside EXPECT_TRUE so that a failure prints the size and not megabytes of text.
        EXPECT_TRUE(body == c.body) << c.name << ": " << body.size() << " bytes";
        // Searching from the start after each read would go far over this bound: 6 MiB in
        // 1024-byte pieces is about 6144 reads, each scanning 3 MiB on average, some 18 GiB in
        // all. Twice the body leaves room for a small overlap between pieces.
        EXPECT_LE(client.BodyBytesScanned(), 2 * int64_t(c.body.size())) << c.name;
    }
}

TEST(KTZHTTPClient, SaveBodyWritesALargeBodyAndRefusesAFailedOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("body.bin");
    const QByteArray large(100000, 'q');
    struct Case {
        QByteArray response;
        bool saved;
    } cases[] = {
        { "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + large, true },
        { "HTTP/1.0 200 OK\r\nContent-Length: 2x\r\n\r\nab", false },
    };
    for (const Case& c : cases) {
        // Without this the file saved in the first round would still be there, and the second
        // could not show that a refused body writes none.
        QFile::remove(path);
        ScriptedTcpServer server;
        server.AddReply("\r\n\r\n", { c.response });
        CKTZHTTPClient client;
        ASSERT_TRUE(client.RequestText("127.0.0.1", server.Port(), "GET / HTTP/1.0\r\n\r\n"));
        ASSERT_EQ(client.Wait(kInfinite), kWaitObject0);
        EXPECT_EQ(client.SaveBody(path), c.saved);
        QFile file(path);
        EXPECT_EQ(file.open(QIODevice::ReadOnly), c.saved);
        if (c.saved) {
            EXPECT_EQ(file.readAll(), large);
        }
    }
}

TEST(KTZProxyRule, BypassAndRewrite)
{
    // An address yields four patterns, keeping its first one, two, three or all four numbers. A
    // bypass entry has to equal one of them as a whole, which is why "192.168.*" doesn't match and
    // "192.168.*.*" does. Entries are separated by semicolons.
    EXPECT_EQ(HostPatterns("192.168.1.10"),
        (std::vector<std::string> { "192.*.*.*", "192.168.*.*", "192.168.1.*", "192.168.1.10" }));
    EXPECT_FALSE(IsProxyBypassed("192.168.1.10", "192.168.*"));
    EXPECT_TRUE(IsProxyBypassed("192.168.1.10", "10.*;192.168.*.*"));

    vyra::SetNetAdaptersProbe([] {
        return QList<vyra::NetAdapter> { { "eth0", 0x0A000105, 0xFFFFFF00, true }, // 10.0.1.5/24
            { "eth1", 0, 0, false } };
    });
    EXPECT_TRUE(IsProxyBypassed("10.0.1.200", "<local>"));
    EXPECT_FALSE(IsProxyBypassed("10.0.2.1", "<local>"));
    EXPECT_FALSE(IsProxyBypassed("camera.local", "<local>"));
    vyra::SetNetAdaptersProbe({});

    ProxyOptionsScope scope({ true, "127.0.0.1:3128", "10.*.*.*" });
    KTZProxyRoute route;
    // A proxy needs the whole URL in the request line, so host and port are put before the path,
    // even for port 80. The Connection header becomes Proxy-Connection.
    std::string text = "GET /cgi HTTP/1.1\r\nConnection: Keep-Alive\r\n\r\n";
    ASSERT_TRUE(ApplyProxyRule("192.168.1.10", 80, route, &text));
    EXPECT_TRUE(route.viaProxy);
    EXPECT_EQ(route.connectHost, "127.0.0.1");
    EXPECT_EQ(route.connectPort, 3128);
    EXPECT_EQ(
        text, "GET http://192.168.1.10:80/cgi HTTP/1.1\r\nProxy-Connection: Keep-Alive\r\n\r\n");
    text = "POST /x HTTP/1.1\r\n\r\n";
    ASSERT_TRUE(ApplyProxyRule("cam", 8080, route, &text));
    EXPECT_EQ(text, "POST http://cam:8080/x HTTP/1.1\r\n\r\n");
    // The route still holds the proxy from the call before, so this also shows that a bypass
    // resets viaProxy. A null text is allowed when only the route is wanted.
    ASSERT_TRUE(ApplyProxyRule("10.1.2.3", 80, route, nullptr));
    EXPECT_FALSE(route.viaProxy); // bypassed

    // Each new scope replaces the options of the last. A proxy host of 64 characters and a port
    // above 65535 make the rule fail, instead of quietly connecting directly.
    ProxyOptionsScope bad({ true, std::string(64, 'h') + ":3128", "" });
    EXPECT_FALSE(ApplyProxyRule("192.168.1.10", 80, route, nullptr));
    ProxyOptionsScope badPort({ true, "proxy:70000", "" });
    EXPECT_FALSE(ApplyProxyRule("192.168.1.10", 80, route, nullptr));
}

TEST(KTZHTTPClient, RequestGoesThroughTheProxy)
{
    ScriptedTcpServer proxy;
    proxy.AddReply("\r\n\r\n", { "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok" });
    // The proxy has to be listening first, because its port goes into the options.
    ProxyOptionsScope scope({ true, "127.0.0.1:" + std::to_string(proxy.Port()), "" });
    CKTZHTTPClient client;
    // The target lies in a range reserved for documentation, so the "ok" can only have come
    // through the proxy.
    ASSERT_TRUE(client.Request("192.0.2.7", 81, "GET /a HTTP/1.0\r\n\r\n"));
    client.Wait(kInfinite);
    std::string body;
    client.GetBody(body);
    EXPECT_EQ(body, "ok");
    EXPECT_TRUE(proxy.Received().startsWith("GET http://192.0.2.7:81/a HTTP/1.0"));
}

TEST(KTZHTTPConnection, FormLogin)
{
    HttpResponder server;
    QByteArray form;
    server.SetHandler([&form](const vyra::HttpLoggedRequest& r) -> std::optional<HttpScript> {
        form = r.body;
        HttpScript s = HttpScript::Text("", 302);
        // The login counts as accepted because the redirect leads to the index page; capitals and
        // a query after the name don't matter.
        s.headers.append(qMakePair(QByteArray("Location"), QByteArray("/INDEX.HTM?x=1")));
        return s;
    });
    CKTZHTTPConnection connection;
    ASSERT_TRUE(connection.Connect("127.0.0.1", server.Port()));
    EXPECT_TRUE(connection.Login("ad min", "p&w=+%"));
    // Form encoding turns the space into a plus and escapes &, =, + and %, so these characters in
    // a password can't split or alter the fields.
    EXPECT_EQ(form, "cgiName=login.cgi&userName=ad+min&userPasswd=p%26w%3D%2B%25");
    EXPECT_EQ(server.Requests().first().target, "/login.cgi/cgi_main.cgi?");
    EXPECT_EQ(server.Requests().first().method, "POST");

    EXPECT_FALSE(connection.Login("u", std::string(500, 'x'))); // form over 511 characters
    // Still one request: the oversized form was refused before anything was sent.
    EXPECT_EQ(server.RequestCount(), 1);

    server.SetHandler({});
    server.SetFallback(HttpScript::Text("welcome"));
    EXPECT_FALSE(connection.Login("u", "p")); // 200 without index.htm
    std::string out = "kept";
    server.SetFallback(HttpScript::Text("", 500));
    // The server's status is returned as it is, and on a 500 the caller's output isn't touched.
    EXPECT_EQ(connection.Request("GET", "/x", "", out, "", ""), 500);
    EXPECT_EQ(out, "kept");
}

TEST(KTZDIPoller, AnswersAndUnsupported)
{
    CKTZDIPoller poller;
    // Answers are fed in directly here, without the polling thread. With a trigger type of 1, a
    // status of 1 is active and 0 is not.
    poller.ApplyAnswer("di1.status=1d di1.triggerType=1d");
    EXPECT_TRUE(poller.IsActive());
    EXPECT_TRUE(poller.IsTriggered());
    poller.ApplyAnswer("di1.status=0d di1.triggerType=1d");
    EXPECT_FALSE(poller.IsActive());
    poller.ApplyAnswer("nothing here"); // no status key: the state stays
    EXPECT_FALSE(poller.IsActive());
    poller.ApplyAnswer("di1.status=0d"); // a missing trigger value counts as active
    EXPECT_TRUE(poller.IsActive());

    HttpResponder server;
    // The HTTP status is 200 and the 404 stands only in the text, so the poller has to recognise
    // it there.
    server.SetFallback(HttpScript::Text("HTTP 404 not found", 200));
    ASSERT_TRUE(poller.Start("127.0.0.1", server.Port(), "/cgi-bin/di", "u", "p"));
    // The temporary server is used only for its WaitFor, which waits until the polling thread has
    // set the flag.
    ASSERT_TRUE(vyra::test::ScriptedTcpServer().WaitFor([&] { return poller.IsUnsupported(); }));
    poller.Stop(); // wakes the 3500 ms sleep and joins
    EXPECT_FALSE(poller.HasThread());
    // Stop came during the sleep after the first answer, so no second poll went out.
    EXPECT_EQ(server.RequestCount(), 1);
}
