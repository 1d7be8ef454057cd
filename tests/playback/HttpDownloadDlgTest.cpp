// The download dialog against the local HTTP responder: complete, refused, short, cancelled and
// authenticated transfers, and the texts it shows.
#include "playback/HttpDownloadDlg.h"
#include "playback/HttpFileDownload.h"

#include "platform/ui/MessageBox.h"
#include "sdk/vyrasite/HttpResponder.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Gives the same bytes for the same length: 7, 138, 13 and so on. As 131 is odd, each full run of
// 256 bytes holds every byte value once, zeros and line ends included, so a transfer that altered
// or shifted data would show up. The int product holds for lengths up to about 16 million.
QByteArray Body(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 131 + 7) & 0xFF);
    return b;
}

// Gives each test its own responder and folder, with message boxes answered by themselves so that
// a failed transfer cannot leave a test waiting for a click.
struct DownloadTest : ::testing::Test {
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test's body, so no transfer starts without
        // a responder.
        ASSERT_TRUE(server.IsListening());
        dir = vyra::test::MakeTempDir(QStringLiteral("download"));
        vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
        vyra::MessageBox::ClearShownTexts();
    }
    void TearDown() override
    {
        // The asker is shared by all dialogs and the tests' lambdas capture locals by reference,
        // so it must not outlive the test that set it.
        CHttpDownloadDlg::SetCredentialsAsker({});
        vyra::MessageBox::SetAutoAnswer(0);
    }
    QString Url(const char* path, bool scheme = true) const
    {
        // "%1127…" would read as placeholder 11: the scheme is joined by hand.
        return (scheme ? QStringLiteral("http://") : QString())
            + QStringLiteral("127.0.0.1:%1%2").arg(server.Port()).arg(QString::fromLatin1(path));
    }
    // Hidden files are listed too, so a partly written file under a dotted name would also be
    // noticed.
    QStringList Files() const { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }
    vyra::HttpResponder server;
    QString dir;
};

} // namespace

TEST(HttpDownloadTexts, Table)
{
    EXPECT_EQ(CHttpDownloadDlg::RateText(0.5), QStringLiteral("512 KB/Sec"));
    EXPECT_EQ(CHttpDownloadDlg::RateText(5.25), QStringLiteral("5.25 KB/Sec"));
    EXPECT_EQ(CHttpDownloadDlg::RateText(12.6), QStringLiteral("13 KB/Sec"));
    // The unit changes exactly at 1024 and at 1024 * 1024 = 1048576; bytes are shown whole, KB
    // with one decimal and MB with two.
    EXPECT_EQ(CHttpDownloadDlg::SizeText(1023), QStringLiteral("1023 Bytes"));
    EXPECT_EQ(CHttpDownloadDlg::SizeText(1024), QStringLiteral("1.0 KB"));
    EXPECT_EQ(CHttpDownloadDlg::SizeText(1048576), QStringLiteral("1.00 MB"));
    EXPECT_EQ(CHttpDownloadDlg::TimeLeftText(59, 1023, 1024),
        QStringLiteral("59 sec (1023 Bytes of 1.0 KB copied)"));
    // At a full minute the seconds part is left out, while 61 shows both parts.
    EXPECT_TRUE(CHttpDownloadDlg::TimeLeftText(60, 1, 2).startsWith(QStringLiteral("1 min (")));
    EXPECT_TRUE(
        CHttpDownloadDlg::TimeLeftText(61, 1, 2).startsWith(QStringLiteral("1 min 1 sec (")));
    EXPECT_EQ(
        CHttpDownloadDlg::FileNameOf(QStringLiteral("/rec/cam1.avi")), QStringLiteral("cam1.avi"));
    // A backslash separates folders just as a slash does.
    EXPECT_EQ(CHttpDownloadDlg::FileNameOf(QStringLiteral("a\\b.avi")), QStringLiteral("b.avi"));
    EXPECT_EQ(CHttpDownloadDlg::FileNameOf(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(CHttpDownloadDlg::CaptionText(45, QStringLiteral("cam1.avi")),
        QStringLiteral("45% cam1 Completed"));

    CHttpDownloadDlg::Progress p;
    p.total = 1000;
    int percent = -1;
    // 455 of 1000 is 45.5 percent, cut down to 45. The result tells whether the whole number
    // changed since the last call, so the first one counts as a change.
    EXPECT_TRUE(p.Percent(455, percent));
    EXPECT_EQ(percent, 45);
    EXPECT_FALSE(p.Percent(459, percent)); // the same whole number
    double rate = 0;
    qint64 left = 0;
    EXPECT_FALSE(p.Rate(100, 1000, rate, left)); // not yet a second
    EXPECT_TRUE(p.Rate(500, 2000, rate, left));
    // 500 bytes in 2000 ms make 0.25, so the rate counts thousands of bytes a second and not units
    // of 1024.
    EXPECT_DOUBLE_EQ(rate, 0.25);
    EXPECT_EQ(left, 2); // 2 s for 500 bytes, 500 to go
}

TEST_F(DownloadTest, TransfersTable)
{
    const QByteArray body = Body(70000);
    server.SetRoute("/ok/clip.avi", vyra::HttpScript::Text(body));
    server.SetRoute("/missing", vyra::HttpScript::Text("no", 404));
    vyra::HttpScript half = vyra::HttpScript::Text(body.left(30000));
    // The responder's own length header is switched off so that the false one below goes out:
    // 70000 bytes are promised and 30000 sent, which the download must report as a file error.
    half.contentLength = false;
    half.headers = { { "Content-Length", "70000" } };
    server.SetRoute("/half", half);
    vyra::HttpScript locked = vyra::HttpScript::Text(body);
    locked.auth = vyra::HttpScript::Auth::Basic;
    locked.user = "op";
    locked.password = "s3cret";
    server.SetRoute("/locked", locked);
    vyra::HttpScript moved;
    moved.status = 302;
    moved.headers = { { "Location", "/ok/clip.avi" } };
    server.SetRoute("/moved", moved);
    // This route redirects to itself, so the row passes only if the download gives up after some
    // number of redirects.
    vyra::HttpScript loop;
    loop.status = 301;
    loop.headers = { { "Location", "/loop" } };
    server.SetRoute("/loop", loop);

    const struct {
        const char* path;
        bool scheme;
        int answers; // credentials answers given: 0 declines
        int result;
        bool accepted;
    } cases[] = {
        { "/ok/clip.avi", true, 0, CHttpFileDownload::kOk, true },
        { "/ok/clip.avi", false, 0, CHttpFileDownload::kOk, true },
        { "/missing", true, 0, CHttpFileDownload::kBadResponse, false },
        { "/half", true, 0, CHttpFileDownload::kFileError, false },
        { "/locked", true, 1, CHttpFileDownload::kOk, true },
        { "/locked", true, 0, CHttpFileDownload::kBadResponse, false },
        { "/moved", true, 0, CHttpFileDownload::kOk, true },
        { "/loop", true, 0, CHttpFileDownload::kBadResponse, false },
    };
    for (const auto& c : cases) {
        // The folder is emptied before each row; otherwise out.avi from an accepted row would
        // still lie there when a refused row expects no files.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        int asked = 0;
        CHttpDownloadDlg::SetCredentialsAsker([&](QWidget*, QString& user, QString& password) {
            // With one answer allowed, the first question gets the login and a second would be
            // declined, so a login that kept failing would end the transfer instead of repeating
            // forever.
            if (++asked > c.answers)
                return false;
            user = QStringLiteral("op");
            password = QStringLiteral("s3cret");
            return true;
        });
        CHttpDownloadDlg dlg;
        dlg.SetUrl(Url(c.path, c.scheme));
        dlg.SetLocalPath(dir + QStringLiteral("/out.avi"));
        EXPECT_EQ(dlg.DoModal() == QDialog::Accepted, c.accepted) << c.path;
        EXPECT_EQ(dlg.LastResult(), c.result) << c.path << " " << dlg.ErrorText().toStdString();
        if (c.accepted) {
            QFile f(dir + QStringLiteral("/out.avi"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), body);
        } else {
            EXPECT_TRUE(Files().isEmpty()) << c.path << " " << Files().join(',').toStdString();
        }
    }
    // The password went only to the server, and only after its challenge.
    int withUser = 0;
    // Requests add up over all rows. Of the two /locked rows only the answered one sends the user
    // name, once, so the sum is 1; sending it along with later rows would raise it.
    for (const auto& r : server.Requests())
        withUser += r.authUser == "op";
    EXPECT_EQ(withUser, 1);
}

TEST_F(DownloadTest, StatusLineFollowsTheStepsThroughARedirect)
{
    server.SetRoute("/ok/clip.avi", vyra::HttpScript::Text(Body(3000)));
    vyra::HttpScript moved;
    moved.status = 302;
    moved.headers = { { "Location", "/ok/clip.avi" } };
    server.SetRoute("/moved", moved);
    QStringList shown;
    CHttpDownloadDlg::SetStatusObserver([&shown](const QString& text) { shown << text; });
    CHttpDownloadDlg dlg;
    dlg.SetUrl(Url("/moved"));
    dlg.SetLocalPath(dir + QStringLiteral("/out.avi"));
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    // TearDown resets only the credentials asker, so the observer is removed here, before the list
    // it writes to goes out of scope.
    CHttpDownloadDlg::SetStatusObserver({});
    const QStringList connecting { "Resolving name: 127.0.0.1", "Resolved name to 127.0.0.1",
        "Connecting to 127.0.0.1", "Connecting to 127.0.0.1" };
    // The redirect starts a fresh connection, so the four connecting lines come again although the
    // server is the same. The two file lines appear once, for the final answer and not for the
    // 302.
    const QStringList expected = connecting
        + QStringList { QStringLiteral("Redirecting to ") + Url("/ok/clip.avi") } + connecting
        + QStringList { "Getting file information", "Retrieving the file" };
    EXPECT_EQ(shown, expected) << shown.join('|').toStdString();
}

TEST_F(DownloadTest, CredentialsStayWithTheirServerAcrossARedirect)
{
    vyra::HttpResponder other;
    ASSERT_TRUE(other.IsListening());
    vyra::HttpScript locked = vyra::HttpScript::Text(Body(100));
    locked.auth = vyra::HttpScript::Auth::Basic;
    locked.user = "op";
    locked.password = "s3cret";
    other.SetRoute("/locked", locked);
    vyra::HttpScript away;
    away.status = 307;
    away.headers = { { "Location",
        QStringLiteral("http://127.0.0.1:%1/locked").arg(other.Port()).toLatin1() } };
    server.SetRoute("/away", away);
    // The question is declined, so a user name reaching the second server could come only from
    // SetCredentials below.
    CHttpDownloadDlg::SetCredentialsAsker([](QWidget*, QString&, QString&) { return false; });
    CHttpDownloadDlg dlg;
    dlg.SetUrl(Url("/away"));
    dlg.SetLocalPath(dir + QStringLiteral("/out.avi"));
    dlg.SetCredentials(QStringLiteral("op"), QStringLiteral("s3cret"));
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_EQ(dlg.LastResult(), CHttpFileDownload::kBadResponse);
    // Without this check the loop below would pass even if the redirect had never been followed.
    ASSERT_FALSE(other.Requests().isEmpty());
    for (const auto& r : other.Requests())
        EXPECT_TRUE(r.authUser.isEmpty());
    EXPECT_TRUE(Files().isEmpty());
}

// The redirect's target asks for a login: what the operator types goes to that server (not to
// the first), and the file comes after one question.
TEST_F(DownloadTest, LoginTypedForTheRedirectsTargetIsUsedThere)
{
    vyra::HttpResponder other;
    ASSERT_TRUE(other.IsListening());
    vyra::HttpScript locked = vyra::HttpScript::Text(Body(100));
    locked.auth = vyra::HttpScript::Auth::Basic;
    locked.user = "op";
    locked.password = "s3cret";
    other.SetRoute("/locked", locked);
    vyra::HttpScript away;
    away.status = 307;
    away.headers = { { "Location",
        QStringLiteral("http://127.0.0.1:%1/locked").arg(other.Port()).toLatin1() } };
    server.SetRoute("/away", away);
    int asked = 0;
    CHttpDownloadDlg::SetCredentialsAsker([&asked](QWidget*, QString& user, QString& password) {
        // The same correct login is given up to three times, so needless repeats show in the
        // count, and the fourth question ends the transfer.
        if (++asked > 3)
            return false;
        user = QStringLiteral("op");
        password = QStringLiteral("s3cret");
        return true;
    });
    CHttpDownloadDlg dlg;
    dlg.SetUrl(Url("/away"));
    dlg.SetLocalPath(dir + QStringLiteral("/out.avi"));
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    CHttpDownloadDlg::SetCredentialsAsker({});
    EXPECT_EQ(dlg.LastResult(), CHttpFileDownload::kOk);
    EXPECT_EQ(asked, 1);
    ASSERT_FALSE(other.Requests().isEmpty());
    EXPECT_EQ(other.Requests().back().authUser, QStringLiteral("op"));
    for (const auto& r : server.Requests())
        EXPECT_TRUE(r.authUser.isEmpty());
    // Comparing the whole list also shows that no temporary file is left beside the finished one.
    EXPECT_EQ(Files(), QStringList { QStringLiteral("out.avi") });
}

TEST_F(DownloadTest, CancelMidBodyLeavesNoFile)
{
    // About 40 s of body: the cancel comes long before the end even under a thread checker.
    vyra::HttpScript slow = vyra::HttpScript::Text(Body(4000000));
    // 4000000 bytes in pieces of 2000 are 2000 pieces, and 20 ms before each gives the 40 seconds.
    slow.chunkBytes = 2000;
    slow.chunkDelayMs = 20;
    server.SetRoute("/slow/clip.avi", slow);
    CHttpDownloadDlg dlg;
    dlg.SetUrl(Url("/slow/clip.avi"));
    dlg.SetLocalPath(dir + QStringLiteral("/slow.avi"));
    QTimer poll;
    bool shot = false;
    QString fileText, caption;
    // DoModal does not return until the dialog ends, so the cancel has to come from a timer that
    // fires inside the dialog's own event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* rate = dlg.findChild<QLabel*>(QStringLiteral("1252"));
        auto* left = dlg.findChild<QLabel*>(QStringLiteral("1251"));
        // Both labels have text only once the transfer has been measured, so the cancel lands in
        // the middle of the body. The flag keeps later ticks from clicking again.
        if (!shot && rate && !rate->text().isEmpty() && left && !left->text().isEmpty()) {
            shot = true;
            dlg.grab().save(vyra::test::ShotsDir() + QStringLiteral("/download-dialog.png"));
            fileText = dlg.findChild<QLabel*>(QStringLiteral("1250"))->text();
            caption = dlg.windowTitle();
            dlg.findChild<QPushButton*>(QStringLiteral("2"))->click();
        }
    });
    poll.start(10);
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_TRUE(shot);
    // The file's name without ".avi", from the server's address.
    EXPECT_EQ(fileText, QStringLiteral("clip from 127.0.0.1"));
    // The percentage depends on timing, so only the end of the caption is compared.
    EXPECT_TRUE(caption.endsWith(QStringLiteral("% clip Completed"))) << caption.toStdString();
    EXPECT_EQ(dlg.LastResult(), CHttpFileDownload::kCancelled);
    // Cancelling is the operator's own choice and must bring up no message box.
    EXPECT_TRUE(vyra::MessageBox::ShownTexts().isEmpty());
    EXPECT_TRUE(Files().isEmpty()) << Files().join(',').toStdString();
}

// The window behind the download closes while the server's question for a password is open:
// the question goes with it, the transfer ends, and nothing of the dialog is used after.
TEST_F(DownloadTest, OwnerClosedWhileThePasswordIsAskedEndsTheDownload)
{
    vyra::HttpScript locked = vyra::HttpScript::Text(Body(3000));
    locked.auth = vyra::HttpScript::Auth::Basic;
    locked.user = "op";
    locked.password = "s3cret";
    server.SetRoute("/locked", locked);
    auto* owner = new QWidget;
    // The dialog is created with the owner as its parent and goes when the owner is deleted;
    // QPointer then turns null, which the check after DoModal relies on.
    const QPointer<CHttpDownloadDlg> dlg = new CHttpDownloadDlg(owner);
    dlg->SetUrl(Url("/locked"));
    dlg->SetLocalPath(dir + QStringLiteral("/out.avi"));
    // No asker is set in this test, so the dialog opens its real password window, which the timer
    // recognises by its title.
    bool asked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!asked && modal && modal != dlg && modal->windowTitle() == "Enter Network Password") {
            // Set before the delete, so that a later tick cannot delete the owner a second time.
            asked = true;
            delete owner;
        }
    });
    poll.start(10);
    // The dialog is destroyed while this call is still running, so DoModal must return Rejected
    // without touching its members, and the test may not call through dlg afterwards.
    EXPECT_EQ(dlg->DoModal(), QDialog::Rejected);
    poll.stop();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(dlg);
    EXPECT_TRUE(Files().isEmpty());
}
