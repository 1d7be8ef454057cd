/*
 * Drives an HTTP page loader against a scripted responder on loopback and, for TLS, against an
 * openssl child process, then checks the status, headers and body it reports. A true result from
 * Load means only that the request was taken on; a later failure shows as status 0 from
 * WaitStatus. A loader carries one request until Close, and its collected body outlives Close, so
 * tests that need clean results build a new loader.
 */
#include "netsupport/KTZHTTPPageLoader.h"

#include "sdk/vyrasite/HttpResponder.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>

using namespace CKTZ;
using vyra::HttpResponder;
using vyra::HttpScript;

namespace {

// Fills in only the method, address and path. A test that needs credentials sets them on the
// returned copy before Load.
KTZ_PAGE_REQUEST Get(const HttpResponder& server, const std::string& path)
{
    KTZ_PAGE_REQUEST r;
    r.method = "GET";
    r.host = "127.0.0.1";
    r.port = server.Port();
    r.path = path;
    return r;
}

} // namespace

TEST(KTZHTTPPageLoader, StatusHeaderAndBodyByAnswer)
{
    HttpResponder server;
    // The explicit length 5 is needed: built from the literal alone, the array would end at the
    // first zero and hold just "a".
    server.SetRoute("/ok", HttpScript::Text(QByteArray("a\0b\0c", 5)));
    server.SetRoute("/empty", HttpScript::Text(QByteArray()));
    HttpScript moved = HttpScript::Text("ignored", 302);
    moved.headers.append(
        qMakePair(QByteArray("Location"), QByteArray("http://127.0.0.1/index.htm")));
    server.SetRoute("/moved", moved);
    server.SetRoute("/missing", HttpScript::Text("not here", 404));

    struct Case {
        std::string path;
        int status;
        std::string headers;
        std::string body;
    };
    // The expected header text is the bare status number, followed for the redirect by its
    // location with the name in lower case. The responder sends "ignored" with the 302 and "not
    // here" with the 404, yet both cases expect an empty body.
    const Case cases[] = {
        { "/ok", 200, "200\r\n", std::string("a\0b\0c", 5) }, // every byte kept
        { "/empty", 200, "200\r\n", "" },
        { "/moved", 302, "302\r\nlocation: http://127.0.0.1/index.htm\r\n", "" },
        { "/missing", 404, "404\r\n", "" },
    };
    for (const Case& c : cases) {
        CKTZHTTPPageLoader loader;
        ASSERT_TRUE(loader.Load(Get(server, c.path))) << c.path;
        EXPECT_EQ(loader.WaitStatus(), c.status) << c.path;
        EXPECT_EQ(loader.GetHeaders(), c.headers) << c.path;
        EXPECT_EQ(loader.GetBody(), c.body) << c.path;
    }
    const auto requests = server.Requests();
    // Stops the test here on an empty list, because first() must not be called on one.
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.first().Header("User-Agent"), "Mollavex Browser");
}

TEST(KTZHTTPPageLoader, OneRequestPerLifeUntilClose)
{
    HttpResponder server;
    server.SetRoute("/a", HttpScript::Text("first"));
    server.SetRoute("/b", HttpScript::Text("second"));
    CKTZHTTPPageLoader loader;
    ASSERT_TRUE(loader.Load(Get(server, "/a")));
    // No WaitStatus comes before this, so the check relies on GetBody itself waiting for the
    // answer.
    EXPECT_EQ(loader.GetBody(), "first");
    // The finished request still occupies the loader. The refusal must also leave the first status
    // and body untouched and send nothing, hence the count of 1 below.
    EXPECT_FALSE(loader.Load(Get(server, "/b")));
    EXPECT_EQ(loader.WaitStatus(), 200);
    EXPECT_EQ(loader.GetBody(), "first");
    EXPECT_EQ(server.RequestCount(), 1);
    loader.Close();
    ASSERT_TRUE(loader.Load(Get(server, "/b")));
    EXPECT_EQ(loader.GetBody(), "firstsecond"); // results are not cleared between requests
}

TEST(KTZHTTPPageLoader, CredentialsAreSentAsBasic)
{
    HttpResponder server;
    HttpScript script = HttpScript::Text("ok");
    script.auth = HttpScript::Auth::Basic;
    script.user = "root";
    // The colon is deliberate: Basic joins the pair as "root:pa:ss", and only a split at the first
    // colon gives this password back.
    script.password = "pa:ss";
    // The route is registered without the query that the request carries; the target check at the
    // end proves the query still went out unchanged.
    server.SetRoute("/cgi-bin/admin/setparam.cgi", script);
    CKTZHTTPPageLoader loader;
    loader.SetTimeout(500);
    KTZ_PAGE_REQUEST r = Get(server, "/cgi-bin/admin/setparam.cgi?videoin_c0_enablewatermark=1");
    r.user = "root";
    r.password = "pa:ss";
    ASSERT_TRUE(loader.Load(r));
    EXPECT_EQ(loader.WaitStatus(), 200);
    EXPECT_EQ(loader.GetBody(), "ok");
    EXPECT_EQ(server.Requests().first().target,
        "/cgi-bin/admin/setparam.cgi?videoin_c0_enablewatermark=1");
}

TEST(KTZHTTPPageLoader, FailuresLeaveNoStatus)
{
    HttpResponder server;
    HttpScript silent;
    silent.behavior = HttpScript::Behavior::Silent;
    server.SetRoute("/silent", silent);
    server.SetRoute("/ok", HttpScript::Text("ok"));

    {
        CKTZHTTPPageLoader loader; // a server that never answers: the time-out ends it
        loader.SetTimeout(500);
        ASSERT_TRUE(loader.Load(Get(server, "/silent")));
        EXPECT_EQ(loader.WaitStatus(), 0);
        EXPECT_EQ(loader.GetHeaders(), "");
    }
    {
        CKTZHTTPPageLoader loader; // an unusable proxy name: nothing is sent
        // A DNS label holds at most 63 characters, so 64 make an invalid name. The /ok route
        // exists, so falling back to a direct connection would give 200 and fail the check.
        loader.SetProxy(std::string(64, 'p') + ":8080", "", "");
        ASSERT_TRUE(loader.Load(Get(server, "/ok")));
        EXPECT_EQ(loader.WaitStatus(), 0);
    }
    {
        CKTZHTTPPageLoader loader; // texts longer than 1023 UTF-16 units are refused
        // "/ok?" is 4 characters, and 1020 more make 1024, one over the limit.
        KTZ_PAGE_REQUEST r = Get(server, "/ok?" + std::string(1020, 'q'));
        EXPECT_FALSE(loader.Load(r));
        EXPECT_EQ(loader.WaitStatus(), 0);
    }
    EXPECT_EQ(server.RequestCount(), 1); // only the silent one reached the server
}

TEST(KTZHTTPPageLoader, EnvironmentProxyIsIgnored)
{
    HttpResponder server;
    server.SetRoute("/ok", HttpScript::Text("direct"));
    const char* old = std::getenv("http_proxy");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards the pointer
    // serves only to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    // A loader that honoured this variable would go to port 9 instead of the responder and would
    // not get "direct".
    setenv("http_proxy", "http://127.0.0.1:9", 1);
    CKTZHTTPPageLoader loader;
    ASSERT_TRUE(loader.Load(Get(server, "/ok")));
    EXPECT_EQ(loader.GetBody(), "direct");
    if (old)
        setenv("http_proxy", saved.c_str(), 1);
    else
        unsetenv("http_proxy");
}

TEST(KTZHTTPPageLoader, UntrustedCertificatesOnlyWhenTheCallerAcceptsThem)
{
    // A self-signed certificate for another host name, served by the openssl program.
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl program not found";
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("ktz-tls"));
    const QString cert = dir + QStringLiteral("/cert.pem");
    const QString key = dir + QStringLiteral("/key.pem");
    QProcess make;
    // -nodes leaves the key unencrypted, so s_server can start without asking for a passphrase.
    make.start(openssl,
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
            QStringLiteral("/CN=camera.example"), QStringLiteral("-days"), QStringLiteral("1"),
            QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert });
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    const int port = vyra::test::ClosedLoopbackPort();
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(openssl,
        { QStringLiteral("s_server"), QStringLiteral("-accept"), QString::number(port),
            QStringLiteral("-cert"), cert, QStringLiteral("-key"), key, QStringLiteral("-www") });
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray banner;
    // s_server prints ACCEPT once it is listening; loading earlier could fail merely because the
    // port is not open yet. The loop also ends when no output comes for ten seconds, and the
    // assertion then shows what was read.
    while (!banner.contains("ACCEPT") && server.waitForReadyRead(10000))
        banner += server.readAll();
    ASSERT_TRUE(banner.contains("ACCEPT")) << banner.toStdString();

    KTZ_PAGE_REQUEST r;
    r.method = "GET";
    r.host = "127.0.0.1";
    r.port = port;
    r.path = "/";
    r.flag = 0;
    {
        CKTZHTTPPageLoader loader; // verified by default: refused, no status
        EXPECT_FALSE(loader.AcceptsUntrustedCertificates());
        ASSERT_TRUE(loader.Load(r));
        EXPECT_EQ(loader.WaitStatus(), 0);
        EXPECT_EQ(loader.GetBody(), "");
    }
    {
        CKTZHTTPPageLoader loader;
        // Set before Load, on a new loader with the same request, so this setting alone accounts
        // for the different outcome.
        EXPECT_TRUE(loader.SetAcceptUntrustedCertificates(true));
        ASSERT_TRUE(loader.Load(r));
        EXPECT_EQ(loader.WaitStatus(), 200);
        EXPECT_FALSE(loader.GetBody().empty());
    }
    // s_server keeps serving until it is killed; the wait lets QProcess see it end before being
    // destroyed.
    server.kill();
    server.waitForFinished(5000);
}
