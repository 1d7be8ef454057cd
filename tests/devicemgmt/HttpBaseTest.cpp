/*
 * Runs CHttpBase through its whole cycle against a local HttpResponder: a request is set, Resume
 * starts the worker, WaitDone polls IsDone, and GetResult hands over the code and text. The order
 * matters, because GetResult gives -1 and leaves the caller's text alone until a request has been
 * resumed and finished. Failures, an upload, destruction in mid-request and the length limit of
 * AddProxyBypass are checked as well. The server's request log shows what was really sent.
 */
#include "devicemgmt/HttpBase.h"

#include "devicemgmt/HttpGet.h"
#include "sdk/vyrasite/HttpResponder.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <thread>

using namespace vyra;

namespace {

// Waits for the worker as the stream query does, without a message loop.
void WaitDone(const CHttpBase& request)
{
    // The loop gives up after 3000 waits of 5 ms, at least 15 seconds, so a worker that never
    // finishes makes the caller's IsDone check fail instead of hanging the test run.
    for (int i = 0; i < 3000 && !request.IsDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

TEST(HttpBaseTest, GetRunsOnItsOwnThread)
{
    HttpResponder server;
    HttpScript channels = HttpScript::Text("CH1.video.format.codecType=H264\n");
    channels.auth = HttpScript::Auth::Digest;
    channels.user = "admin";
    channels.password = "pw";
    server.SetRoute("/cgi-bin/channels.cgi", channels);

    CHttpBase request;
    request.SetTimeout(2000);
    request.SetGetRequest(QStringLiteral("admin"), QStringLiteral("pw"),
        QStringLiteral("http://127.0.0.1:%1/cgi-bin/channels.cgi?action=get").arg(server.Port()));
    // A non-empty marker is needed here: an empty string could not show whether the early
    // GetResult wrote to it.
    QString text = QStringLiteral("unchanged");
    EXPECT_EQ(request.GetResult(text), -1);
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    ASSERT_TRUE(request.Resume());
    // One object runs one request at a time, so a second Resume is refused while the first stands.
    EXPECT_FALSE(request.Resume());
    request.Cancel(); // has no effect on a request under way
    WaitDone(request);
    ASSERT_TRUE(request.IsDone());
    EXPECT_EQ(request.GetResult(text), 0);
    EXPECT_EQ(text, QStringLiteral("CH1.video.format.codecType=H264\n"));
}

TEST(HttpBaseTest, FailuresAndNoRequest)
{
    HttpResponder server;
    HttpScript silent;
    silent.behavior = HttpScript::Behavior::Silent;
    server.SetRoute("/silent", silent);

    struct Case {
        const char* name;
        std::function<void(CHttpBase&)> set;
        int result;
    };
    // The lambdas below hold this string by reference, so it has to stay alive until the loop has
    // called them.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.Port());
    const Case cases[] = {
        { "no request", [](CHttpBase&) {}, -1 },
        { "404", [&](CHttpBase& r) { r.SetGetRequest({}, {}, base + QStringLiteral("/none")); },
            HTTP_RESULT_NOT_FOUND },
        { "silent",
            [&](CHttpBase& r) {
                // 200 ms lies far below the limit of WaitDone, so the request's own timeout ends
                // the wait.
                r.SetTimeout(200);
                r.SetGetRequest({}, {}, base + QStringLiteral("/silent"));
            },
            HTTP_RESULT_TIMEOUT },
        { "bad url",
            [](CHttpBase& r) { r.SetGetRequest({}, {}, QStringLiteral("http://h:@x.io/")); },
            HTTP_RESULT_FAILED },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHttpBase request;
        c.set(request);
        ASSERT_TRUE(request.Resume());
        WaitDone(request);
        ASSERT_TRUE(request.IsDone());
        // This text is overwritten even when the result is a failure, unlike in the test above,
        // where GetResult was called before Resume.
        QString text = QStringLiteral("kept");
        EXPECT_EQ(request.GetResult(text), c.result);
        // Once done, the object's own (here empty) response text is handed over.
        EXPECT_TRUE(text.isEmpty());
    }
}

TEST(HttpBaseTest, DestroyingAWaitingRequestJoinsItsThread)
{
    HttpResponder server;
    HttpScript silent;
    silent.behavior = HttpScript::Behavior::Silent;
    server.SetFallback(silent);
    auto request = std::make_unique<CHttpBase>();
    // The server never answers, so this timeout bounds how long the worker can keep the destructor
    // waiting.
    request->SetTimeout(100);
    request->SetGetRequest({}, {}, QStringLiteral("http://127.0.0.1:%1/").arg(server.Port()));
    ASSERT_TRUE(request->Resume());
    request.reset(); // must neither crash nor leak under the sanitizers
}

TEST(HttpBaseTest, UploadSendsOneFileAsMultipartForm)
{
    HttpResponder server;
    server.SetFallback(HttpScript::Text("stored"));
    const QString dir = test::MakeTempDir(QStringLiteral("upload"));
    const QString empty = dir + QStringLiteral("/empty.txt");
    const QString filled = dir + QStringLiteral("/filled.txt");
    // The temporary QFile closes at the end of the statement and leaves a file of zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    {
        // The inner scope closes the file, which flushes the buffered text to disk before the
        // upload reads it.
        QFile f(filled);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("line 1\nline 2\n");
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/cgi-bin/upload.cgi").arg(server.Port());
    for (const QString& path : { empty, filled, dir + QStringLiteral("/missing.txt") }) {
        CHttpBase request;
        request.SetUploadRequest(QStringLiteral("u"), QStringLiteral("p"), url, path);
        ASSERT_TRUE(request.Resume());
        WaitDone(request);
        QString text;
        EXPECT_EQ(request.GetResult(text), path.endsWith(QLatin1String("missing.txt")) ? -1 : 0);
    }
    const auto log = server.Requests();
    // Each upload is waited for before the next begins, so the log follows the loop: entry 0 is
    // the empty file, entry 1 the filled one.
    ASSERT_EQ(log.size(), 2); // the missing file sent nothing
    // In a multipart body each delimiter is the boundary from the header with two more dashes in
    // front: 27 in Content-Type, 29 here.
    const QByteArray boundary = QByteArray(29, '-') + "7da1a92410444";
    const QByteArray head = boundary
        + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + empty.toUtf8()
        + "\"\r\nContent-Type: text/plain\r\n\r\n";
    // With an empty file this follows the blank line of the head directly. The last delimiter
    // carries two trailing dashes, which end the form.
    const QByteArray tail = "\r\n" + boundary
        + "\r\nContent-Disposition: form-data; name=\"send\"\r\n\r\n\r\n" + boundary + "--\r\n";
    EXPECT_EQ(log[0].method, QByteArray("POST"));
    EXPECT_EQ(log[0].body, head + tail);
    EXPECT_EQ(log[0].Header("Content-Type"),
        "multipart/form-data; boundary=" + QByteArray(27, '-') + "7da1a92410444");
    EXPECT_TRUE(log[1].body.contains("filename=\"" + filled.toUtf8()
        + "\"\r\nContent-Type: text/plain\r\n\r\nline 1\nline 2\n\r\n"));
}

TEST(HttpBaseTest, ProxyBypassNeedsNoChange)
{
    // The limit is on length: 15 characters here and 16 in the next line pass, 17 are refused.
    EXPECT_TRUE(CHttpBase::AddProxyBypass(QStringLiteral("192.168.100.200")));
    EXPECT_TRUE(CHttpBase::AddProxyBypass(QString(16, QLatin1Char('a'))));
    EXPECT_FALSE(CHttpBase::AddProxyBypass(QString(17, QLatin1Char('a'))));
}
