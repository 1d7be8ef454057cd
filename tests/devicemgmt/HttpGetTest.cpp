/*
 * Checks the blocking calls HttpGet and HttpPost against a scripted local server, then the helpers
 * that build camera URLs and pick values out of replies. Each HTTP test sets routes or a fallback
 * on the fixture's server, makes the call, and compares the result code and the response string. A
 * marker text in that string separates an empty reply from one that was never written. Where the
 * result alone proves too little, the server's log or connection count is checked too.
 */
#include "devicemgmt/HttpGet.h"

#include "sdk/vyrasite/HttpResponder.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

using namespace vyra;

namespace {

// Must not be empty, or the "/empty" case could not be told from a failure that left the response
// alone.
const QString kUntouched = QStringLiteral("previous text");

class HttpGetTest : public ::testing::Test {
protected:
    // The path is pasted straight after the port, so it has to start with a slash.
    QString Url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.Port()).arg(QLatin1String(path));
    }

    // GoogleTest builds a new fixture for each test, so routes, log and connection count start
    // afresh and the zero counts below are meaningful.
    HttpResponder server;
};

} // namespace

TEST_F(HttpGetTest, ResultCodesAndResponseText)
{
    HttpScript basic = HttpScript::Text("productName=Basic\n");
    basic.auth = HttpScript::Auth::Basic;
    basic.user = "admin";
    basic.password = "1234";
    // Copied from the Basic script, so user and password carry over and just the scheme and body
    // differ.
    HttpScript digest = basic;
    digest.auth = HttpScript::Auth::Digest;
    digest.body = "productName=Digest\n";
    // The route expects "other" while the loop logs in as "admin", which gives the unauthorized
    // result.
    HttpScript wrongUser = basic;
    wrongUser.user = "other";
    HttpScript silent;
    silent.behavior = HttpScript::Behavior::Silent;
    HttpScript hangUp;
    hangUp.behavior = HttpScript::Behavior::Close;
    HttpScript slowHead = HttpScript::Text("late=1\n");
    slowHead.chunkBytes = 3;
    // The call allows 300 ms but the next piece is due after 5000 ms, so the timeout must also
    // apply once a reply has begun, and the partial text must not reach the caller.
    slowHead.chunkDelayMs = 5000; // body stalls after its first bytes
    // 150 * 1024 gives 153600 bytes, and swapping 7 bytes for 7 keeps that size. The expected text
    // is the first kHttpReplyLimit bytes, so an overlong reply counts as success and is cut.
    QByteArray big(150 * 1024, 'y');
    big.replace(0, 7, "first=\n");
    server.SetRoute("/empty", HttpScript::Text(""));
    server.SetRoute("/text", HttpScript::Text("a=\xc3\xa9\r\nb=2\n"));
    // The explicit length 12 (6 + 1 + 5) keeps the zero byte and what follows in the reply; a
    // plain literal would end at the zero. The caller is expected to get just "before".
    server.SetRoute("/zero", HttpScript::Text(QByteArray("before\0after", 12)));
    server.SetRoute("/big", HttpScript::Text(big));
    server.SetRoute("/basic", basic);
    server.SetRoute("/digest", digest);
    server.SetRoute("/wrong", wrongUser);
    server.SetRoute("/error", HttpScript::Text("oops", 500));
    server.SetRoute("/moved", HttpScript::Text("", 302));
    server.SetRoute("/silent", silent);
    server.SetRoute("/hangup", hangUp);
    server.SetRoute("/stall", slowHead);

    struct Case {
        const char* path;
        int result;
        QString response; // kUntouched: left as it was
    };
    const Case cases[] = {
        { "/empty", 0, QString() },
        { "/text", 0, QString::fromUtf8("a=\xc3\xa9\r\nb=2\n") },
        { "/zero", 0, QStringLiteral("before") },
        { "/big", 0, QString::fromLatin1(big.left(kHttpReplyLimit)) },
        { "/basic", 0, QStringLiteral("productName=Basic\n") },
        { "/digest", 0, QStringLiteral("productName=Digest\n") },
        { "/missing", HTTP_RESULT_NOT_FOUND, kUntouched },
        { "/wrong", HTTP_RESULT_UNAUTHORIZED, kUntouched },
        { "/error", HTTP_RESULT_FAILED, kUntouched },
        { "/moved", HTTP_RESULT_FAILED, kUntouched },
        { "/silent", HTTP_RESULT_TIMEOUT, kUntouched },
        { "/stall", HTTP_RESULT_TIMEOUT, kUntouched },
        { "/hangup", HTTP_RESULT_FAILED, kUntouched },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Reset for each case, so text from an earlier success cannot pass for this one's.
        QString response = kUntouched;
        EXPECT_EQ(
            HttpGet(QStringLiteral("admin"), QStringLiteral("1234"), Url(c.path), 300, response),
            c.result);
        EXPECT_EQ(response, c.response);
    }
    // The Digest route let in Digest credentials, never Basic ones.
    for (const HttpLoggedRequest& logged : server.Requests()) {
        if (logged.path == "/digest" && logged.authorized) {
            EXPECT_EQ(logged.authScheme, QByteArray("Digest"));
        }
    }
}

TEST_F(HttpGetTest, RefusedConnectionAndTlsFailureGiveMinusOne)
{
    QString response = kUntouched;
    EXPECT_EQ(
        HttpGet({}, {}, QStringLiteral("http://127.0.0.1:%1/").arg(test::ClosedLoopbackPort()), 2000, response),
        HTTP_RESULT_FAILED);
    // The server speaks plain HTTP on this port, so the TLS handshake of the https request cannot
    // succeed.
    server.SetFallback(HttpScript::Text("plain"));
    EXPECT_EQ(
        HttpGet({}, {}, QStringLiteral("https://127.0.0.1:%1/").arg(server.Port()), 20000, response),
        HTTP_RESULT_FAILED);
    // Both calls share one string, so this single check covers both failures.
    EXPECT_EQ(response, kUntouched);
}

TEST_F(HttpGetTest, TypedPortCannotMoveTheRequest)
{
    server.SetFallback(HttpScript::Text("reached"));
    // The stream query pastes the stored port text into "http://%s:%s/cgi-bin/...".
    const QString ports[] = {
        QStringLiteral("@x.io"),
        QStringLiteral("@127.0.0.1:%1").arg(server.Port()),
        QStringLiteral("%1@127.0.0.1:%1").arg(server.Port()),
        QStringLiteral("0"),
        QStringLiteral("65536"),
        QString(),
    };
    for (const QString& port : ports) {
        SCOPED_TRACE(port.toStdString());
        QString response = kUntouched;
        const QString url = QStringLiteral("http://%1:%2/cgi-bin/channels.cgi?action=get")
                                .arg(QStringLiteral("127.0.0.1"), port);
        EXPECT_EQ(HttpGet(QStringLiteral("admin"), QStringLiteral("secret"), url, 2000, response),
            HTTP_RESULT_FAILED);
        EXPECT_EQ(response, kUntouched);
    }
    // The second and third entries would lead to this very server, so zero connections show that
    // the URL was refused before anything was sent.
    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(HttpGetTest, DeadProxyInTheEnvironmentHasNoEffect)
{
    // Nothing listens on this port, so a client that obeyed the variables would fail to connect.
    const QByteArray dead = "http://127.0.0.1:" + QByteArray::number(test::ClosedLoopbackPort());
    const char* names[] = { "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY" };
    for (const char* name : names)
        qputenv(name, dead);
    server.SetFallback(HttpScript::Text("direct\n"));
    QString response;
    const int result = HttpGet({}, {}, Url("/cgi-bin/system.cgi?action=get"), 2000, response);
    // The environment belongs to the whole process, so the variables go before the checks and
    // cannot reach later tests.
    for (const char* name : names)
        qunsetenv(name);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(response, QStringLiteral("direct\n"));
}

TEST_F(HttpGetTest, PostSendsTheBodyCutAt4096Bytes)
{
    server.SetFallback(HttpScript::Text("ok"));
    // In UTF-8 this is 4095 + 2 + 4 = 4101 bytes, and the two-byte character would fill bytes 4096
    // and 4097.
    const QString body = QString(4095, QLatin1Char('p')) + QString::fromUtf8("\xc3\xa9tail");
    QString response;
    EXPECT_EQ(
        HttpPost(QStringLiteral("u"), QStringLiteral("p"), Url("/post"), body, 2000, response), 0);
    // The body ends at the zero character, so "b=2" is not sent.
    EXPECT_EQ(HttpPost({}, {}, Url("/post"),
                  QStringLiteral("a=1") + QChar(0) + QStringLiteral("b=2"), 2000, response),
        0);
    const auto log = server.Requests();
    // Two calls, two entries: credentials cost no extra round trip when the server does not ask
    // for them.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].method, QByteArray("POST"));
    // The two-byte character would end past 4096 bytes: the cut falls before it.
    EXPECT_EQ(log[0].body, QByteArray(4095, 'p'));
    EXPECT_TRUE(log[0].Header("Content-Type").isEmpty());
    EXPECT_EQ(log[1].body, QByteArray("a=1"));
}

TEST(CameraCgiTest, UrlsAndReplyValues)
{
    // The port is written out even when it is the scheme's default, as 80 and 443 are here.
    EXPECT_EQ(CameraCgiUrl(false, QStringLiteral("192.168.1.9"), 80, CameraCgi::System),
        QStringLiteral("http://192.168.1.9:80/cgi-bin/system.cgi?action=get"));
    EXPECT_EQ(CameraCgiUrl(true, QStringLiteral("cam"), 443, CameraCgi::Channels),
        QStringLiteral("https://cam:443/cgi-bin/channels.cgi?action=get"));

    const QString lf = QStringLiteral(
        "macAddress=00:11\nproductName=Cam X\nCH1.video.format.resolutionWidth=1920\n");
    const QString crlf = QStringLiteral("macAddress=00:11\r\nproductName=Cam X\r\n");
    // There is no closing newline, so the last value counts as incomplete and comes back empty.
    const QString lastOpen = QStringLiteral("macAddress=00:11\nproductName=Cam X");
    struct Case {
        QString reply;
        const char* key;
        QString value;
    };
    // A value runs from the end of the key to the next "\n", so a "\r" before it stays in. Keys
    // are case-sensitive, and an absent key gives an empty string.
    const Case cases[] = {
        { lf, "macAddress=", QStringLiteral("00:11") },
        { lf, "productName=", QStringLiteral("Cam X") },
        { crlf, "productName=", QStringLiteral("Cam X\r") },
        { lastOpen, "productName=", QString() },
        { lf, "productname=", QString() },
        { lf, "serial=", QString() },
        // First occurrence anywhere, also inside a longer key.
        { QStringLiteral("xmacAddress=1\nmacAddress=2\n"), "macAddress=", QStringLiteral("1") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CameraReplyValue(c.reply, QString::fromLatin1(c.key)), c.value) << c.key;
}
