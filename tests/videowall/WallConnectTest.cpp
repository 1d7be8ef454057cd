// The "Connect Video Wall" dialog in the real main window against the fake wall server, the
// server file it saves, and the document's reading of the server sections.
#include "videowall/AddMatrixDlg.h"
#include "videowall/MatrixConfig.h"
#include "videowall/SocketComm.h"

#include "mainframe/CommandIds.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/wall/WallController.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "settings/SettingsCipher.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/FakeWallServer.h"
#include "tests/common/ScriptedTcpServer.h"
#include "tests/common/UserSwitch.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using vyra::test::FakeWallServer;

namespace {

// An unreadable file gives an empty array instead of a failure here; a test that waits for the two
// monitors of the demo wall would then fail at that wait.
QByteArray ConnectDemoConfig()
{
    QFile file(vyra::test::DataDir() + QStringLiteral("/videowall/demo-wall.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the dialog without an operator: message boxes are answered by themselves and their texts
// recorded, so a test can call OnOK directly and then check what would have been shown. The
// auto-answer, the recorded texts and the language pack are static state shared between tests, so
// TearDown resets them.
class WallConnectTest : public vyra::test::ClientFrameFixture {
protected:
    WallConnectTest()
        : ClientFrameFixture(QStringLiteral("wallconnect"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        // With the answer preset, a box raised inside OnOK does not wait for a click that would
        // never come.
        vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
        vyra::MessageBox::ClearShownTexts();
    }
    void TearDown() override
    {
        // A language test that stops at a failed ASSERT can leave its pack loaded, and the tests
        // after it compare English texts.
        vyra::StringTable::SetLanguagePack(QString());
        ClientFrameFixture::TearDown();
        vyra::MessageBox::SetAutoAnswer(0);
        vyra::MessageBox::ClearShownTexts();
    }
    // Asks the current document on each call, because some tests stop the document and start it
    // again. Entry pointers taken before a Stop must be fetched anew afterwards.
    CMatrixDeviceList& Servers() { return vyra::CVyraClientDoc::Instance()->GetMatrixList(); }
    // Goes through the frame's command, so the command routing and the controller are tested too.
    // The check in here does not end the test and the result may be null, so callers assert on it
    // before use.
    CAddMatrixDlg* OpenDialog()
    {
        m_frame->OnCommand(vyra::cmd::kWallConnect, {});
        CAddMatrixDlg* dialog = m_frame->Controllers().wall->WallConnectDialog();
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }
    // Sets all four fields on each call, so nothing typed for an earlier attempt remains in the
    // next one.
    static void Fill(CAddMatrixDlg* d, const QString& ip, const QString& port, const QString& user,
        const QString& password)
    {
        d->AddressEdit()->setText(ip);
        d->PortEdit()->setText(port);
        d->UserEdit()->setText(user);
        d->PasswordEdit()->setText(password);
    }
};

} // namespace

TEST_F(WallConnectTest, ConnectLogsInSavesEncipheredAndARestartReadsTheServerBack)
{
    FakeWallServer::Options options;
    options.config = ConnectDemoConfig();
    // The characters & and < have to be escaped in an XML attribute, so this password shows
    // whether both saving and reading back handle them.
    options.password = QStringLiteral("s3cret&<");
    FakeWallServer fake(options);
    StartFrameAndDocument();
    CAddMatrixDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->PortEdit()->text(), QStringLiteral("2000"));
    EXPECT_TRUE(dialog->AddressEdit()->text().isEmpty());
    Fill(dialog, QStringLiteral("127.0.0.1"), QString::number(fake.Port()), QStringLiteral("admin"),
        options.password);
    // Taken before OnOK, which hides the dialog on success. The picture is only stored; nothing
    // compares it.
    dialog->grab().save(vyra::test::ShotsDir() + QStringLiteral("/videowall-connect-dialog.png"));
    dialog->OnOK();
    EXPECT_TRUE(vyra::MessageBox::ShownTexts().isEmpty())
        << vyra::MessageBox::ShownTexts().join('|').toStdString();
    ASSERT_TRUE(fake.WaitForLog(QStringLiteral("login admin ok")));
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(Servers().GetCount(), 1);
    auto* server = static_cast<CMatrixInfo*>(Servers().At(0));
    // Fill enters no name, so the new entry is named after its address.
    EXPECT_EQ(server->GetName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(server->GetStatus(), 1);
    // The configuration reply reaches the server's wall configuration through the frame.
    EXPECT_TRUE(
        vyra::WaitPumping([&] { return server->GetConfig().Monitors().size() == 2; }, 10000));

    const QString path = DataPath(QStringLiteral("MatrixSetting.xml"));
    ASSERT_TRUE(QFile::exists(path));
    // Qt keeps permissions in hex digits for owner, user, group and others; 0x0077 picks the last
    // two. A file with mode rw-r--r-- would leave 0x0044 and fail, so group and others must have
    // no access at all.
    EXPECT_EQ(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("Matrix ")) << "enciphered as a whole";
    QByteArray plain;
    ASSERT_TRUE(vyra::DecryptSettingsFileBytes(path, plain));
    // The ID is taken from the live entry because the test cannot know it beforehand. The password
    // typed as s3cret&< must stand in the file as s3cret&amp;&lt;.
    EXPECT_TRUE(plain.contains(QByteArray("<Matrix Name=\"127.0.0.1\" ID=\"")
        + server->GetID().toUtf8() + "\" IP=\"127.0.0.1\" Port=\"" + QByteArray::number(fake.Port())
        + "\" Username=\"admin\" Password=\"s3cret&amp;&lt;\""))
        << plain.constData();

    // The restart builds the list from the file alone, so the checks below cannot pass on values
    // left in memory. The pointer named server is not used past this point.
    Stop();
    StartFrameAndDocument();
    ASSERT_EQ(Servers().GetCount(), 1);
    auto* again = static_cast<CMatrixInfo*>(Servers().At(0));
    EXPECT_EQ(again->GetPassword(), options.password);
    EXPECT_EQ(again->GetPort(), QString::number(fake.Port()));
    EXPECT_FALSE(again->IsConnected()) << "reading connects nothing";
}

// The name resolver is replaced by one that blocks on a gate. OnOK has to come back by its own
// deadline, with the reason shown, while the gate is still shut and the event loop keeps running.
TEST_F(WallConnectTest, AHostWhoseLookUpNeverAnswersFailsInTimeWithItsReasonAndTheWindowRuns)
{
    // A name server that never answers (until the test ends); who asks on the UI thread is
    // counted.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        // Atomic because the resolver may count on another thread while the test reads the values
        // without taking the mutex.
        std::atomic<int> asked { 0 };
        std::atomic<int> askedOnUiThread { 0 };
    };
    // Shared, since a look-up can still be blocked when OnOK has given up on it. The resolver's
    // own copy of the pointer keeps the mutex and the condition alive until that thread is
    // through.
    auto gate = std::make_shared<Gate>();
    CSocketComm::SetNameResolver([gate](const QString&) -> uint32_t {
        ++gate->asked;
        if (vyra::IsUiThread())
            ++gate->askedOnUiThread;
        std::unique_lock lock(gate->mutex);
        // The predicate covers spurious wake-ups, and a look-up that starts after the release
        // passes straight through.
        gate->opened.wait(lock, [&] { return gate->open; });
        return 0xFFFFFFFFu;
    });
    const auto release = [gate] {
        {
            // The flag changes under the mutex so that a look-up between testing it and going to
            // sleep cannot miss the wake-up. The inner scope unlocks before notify_all, so a woken
            // thread need not wait for the lock.
            std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->opened.notify_all();
    };

    StartFrameAndDocument();
    CAddMatrixDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Fill(dialog, QStringLiteral("wall.example"), QStringLiteral("2000"), QStringLiteral("admin"),
        QStringLiteral("pw"));
    // The window's timers run while the connect waits. Far past the connect's deadline the
    // look-up is let go, so that a connect that waits for it still ends.
    int ticks = 0;
    // This timer fires only when the UI thread processes events, so ticks counted during OnOK show
    // that the window was not frozen.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    bool letGo = false;
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&] {
        letGo = true;
        release();
    });
    // Six times the deadline leaves a slow machine plenty of room. Only a connect that really
    // waits for the look-up gets this far, and then letGo records it.
    fallback.start(6 * CSocketComm::kConnectTimeoutMs);
    dialog->OnOK();
    // The fallback timer alone sets letGo, so the value taken here tells whether OnOK returned
    // before the gate was opened for it.
    const bool endedOnItsOwn = !letGo;
    ticker.stop();
    fallback.stop();
    // Opens the gate for a look-up that is still blocked, so its thread can finish. A second call
    // after the fallback does no harm, as the flag simply stays true.
    release();
    // The resolver is static, so the blocking one must not remain for later tests.
    CSocketComm::SetNameResolver({});

    EXPECT_TRUE(endedOnItsOwn) << "the connect waited for the look-up past its deadline";
    EXPECT_GT(ticks, 0);
    // Without at least one look-up, the zero count on the UI thread below would prove nothing.
    EXPECT_GE(gate->asked.load(), 1);
    EXPECT_EQ(gate->askedOnUiThread.load(), 0);
    // Comparing the whole list also rules out a second message for the same failure.
    EXPECT_EQ(vyra::MessageBox::ShownTexts(),
        QStringList { QStringLiteral(
            "Cannot connect to wall.example:2000: the address look-up did not answer in time.") });
    EXPECT_TRUE(dialog->isVisible());
}

// Goes from field checks, which list nothing, over a refused connection, which lists the server
// but saves no file, to a refused login, which closes the dialog and does save. Each stage builds
// on the list the one before it left.
TEST_F(WallConnectTest, DialogRefusesBlankAndBadFieldsAndKeepsARefusedNewServerUnsaved)
{
    StartFrameAndDocument();
    CAddMatrixDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Fill(dialog, QString(), QString(), QString(), QString());
    dialog->OnOK();
    // The port is valid here, so the message can only be about the address. The next attempt
    // reverses this: a good address with port 70000, above the highest port 65535.
    Fill(dialog, QStringLiteral("bad host!"), QStringLiteral("80"), QStringLiteral("a"),
        QStringLiteral("b"));
    dialog->OnOK();
    Fill(dialog, QStringLiteral("127.0.0.1"), QStringLiteral("70000"), QStringLiteral("a"),
        QStringLiteral("b"));
    dialog->OnOK();
    const QStringList shown = vyra::MessageBox::ShownTexts();
    // One message for each of the three attempts; the indexes below depend on that order.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(
        shown[0], QStringLiteral("[IP Address] [Port] [Account] [Password]  can not be blank"));
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("IP Address"))) << shown[1].toStdString();
    EXPECT_TRUE(shown[2].startsWith(QStringLiteral("Port"))) << shown[2].toStdString();
    EXPECT_EQ(Servers().GetCount(), 0);

    quint16 closed = 0;
    {
        // Borrows a port number from a listener that is gone at the end of the scope, so a connect
        // to it is refused at once instead of running into a timeout.
        vyra::test::ScriptedTcpServer gone;
        closed = gone.Port();
    }
    vyra::MessageBox::ClearShownTexts();
    Fill(dialog, QStringLiteral("127.0.0.1"), QString::number(closed), QStringLiteral("a"),
        QStringLiteral("b"));
    dialog->OnOK();
    ASSERT_EQ(vyra::MessageBox::ShownTexts().size(), 1);
    EXPECT_TRUE(vyra::MessageBox::ShownTexts()[0].startsWith(
        QStringLiteral("Cannot connect to 127.0.0.1:%1: ").arg(closed)));
    EXPECT_TRUE(dialog->isVisible()) << "a refused new server keeps the dialog open";
    // Unlike input that fails the field checks, a server that was tried stays in the list in
    // memory, though no file is written yet.
    EXPECT_EQ(Servers().GetCount(), 1);
    EXPECT_FALSE(QFile::exists(DataPath(QStringLiteral("MatrixSetting.xml"))));

    // The same address again: the listed entry takes the new port, no second entry.
    FakeWallServer fake(FakeWallServer::Options {});
    Fill(dialog, QStringLiteral("127.0.0.1"), QString::number(fake.Port()), QStringLiteral("admin"),
        QStringLiteral("wrong"));
    dialog->OnOK();
    ASSERT_TRUE(fake.WaitForLog(QStringLiteral("login admin refused")));
    EXPECT_EQ(Servers().GetCount(), 1);
    EXPECT_EQ(Servers().At(0)->GetPort(), QString::number(fake.Port()));
    // The dialog closes once the connection stands. The login's refusal arrives later as a message
    // of its own, which is why it is waited for below with the event loop running.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(vyra::WaitPumping(
        [] {
            return vyra::MessageBox::ShownTexts().contains(
                QStringLiteral("Invalid Username and Password!"));
        },
        10000));
    EXPECT_TRUE(QFile::exists(DataPath(QStringLiteral("MatrixSetting.xml"))));
}

// A listed server entered again: a try that fails keeps the server's link and its stored port,
// account and password, in memory and in the file; open, the link is kept as it is.
TEST_F(WallConnectTest, AFailedTryAtAListedServerKeepsItsLinkAndItsStoredLogin)
{
    FakeWallServer::Options options;
    options.config = ConnectDemoConfig();
    options.password = QStringLiteral("s3cret");
    FakeWallServer fake(options);
    quint16 closed = 0;
    {
        vyra::test::ScriptedTcpServer gone;
        closed = gone.Port();
    }
    const QString port = QString::number(fake.Port());
    StartFrameAndDocument();
    CAddMatrixDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Fill(dialog, QStringLiteral("127.0.0.1"), port, QStringLiteral("admin"), options.password);
    dialog->OnOK();
    ASSERT_TRUE(fake.WaitForLog(QStringLiteral("login admin ok")));
    ASSERT_EQ(Servers().GetCount(), 1);
    auto* server = static_cast<CMatrixInfo*>(Servers().At(0));
    ASSERT_TRUE(
        vyra::WaitPumping([&] { return server->GetConfig().Monitors().size() == 2; }, 10000));
    // Joins the three values into one string, so a failure prints port, account and password
    // together.
    const auto storedLogin = [&] {
        return QStringList { server->GetPort(), server->GetUsername(), server->GetPassword() }
            .join(QLatin1Char(' '))
            .toStdString();
    };
    const std::string before = (port + QStringLiteral(" admin ") + options.password).toStdString();

    // Open or closed, a try at a closed port with another login changes nothing; the operator
    // is told why.
    const struct {
        bool open;
        QString user, password;
    } tries[] = { { true, QStringLiteral("admin"), QStringLiteral("guess") },
        { false, QStringLiteral("other"), QStringLiteral("guess") } };
    for (const auto& attempt : tries) {
        // The second round starts with the link closed by hand; the first one still has the link
        // from the login above.
        if (!attempt.open)
            server->Disconnect();
        vyra::MessageBox::ClearShownTexts();
        dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        Fill(dialog, QStringLiteral("127.0.0.1"), QString::number(closed), attempt.user,
            attempt.password);
        dialog->OnOK();
        ASSERT_EQ(vyra::MessageBox::ShownTexts().size(), 1) << attempt.open;
        EXPECT_TRUE(vyra::MessageBox::ShownTexts()[0].startsWith(
            QStringLiteral("Cannot connect to 127.0.0.1:")))
            << vyra::MessageBox::ShownTexts()[0].toStdString();
        // The state must be the one from before the try: an open link stays open, and a closed one
        // is not opened again with the stored login.
        EXPECT_EQ(server->IsConnected(), attempt.open);
        EXPECT_EQ(storedLogin(), before) << attempt.open;
        if (attempt.open) {
            // Asked at the server's end, because a link dropped and quickly opened again would
            // still look connected from the client.
            EXPECT_EQ(fake.Server().ClosedByPeerCount(), 0) << "the link was dropped";
            EXPECT_EQ(server->GetConfig().Monitors().size(), 2u);
        }
        // A failed try leaves the dialog open. Hiding it makes the visibility check in the next
        // OpenDialog mean something.
        dialog->hide();
    }
    Stop(); // the closing save
    QByteArray plain;
    ASSERT_TRUE(
        vyra::DecryptSettingsFileBytes(DataPath(QStringLiteral("MatrixSetting.xml")), plain));
    // The port expected is the fake server's, not the closed one that was typed in the two failed
    // tries.
    EXPECT_TRUE(plain.contains(
        QByteArray("Port=\"") + port.toUtf8() + "\" Username=\"admin\" Password=\"s3cret\""))
        << plain.constData();
}

// "Connect Video Wall" opened by the administrator and left open across Switch User or Log out:
// it goes for an account without the video-wall right, and its OK connects, logs in and saves
// nothing for that account.
TEST_F(WallConnectTest, ConnectLeftOpenAcrossAUserChangeConnectsOnlyForAUserWithTheRight)
{
    constexpr int kMatrixRight = 41;
    FakeWallServer::Options options;
    options.config = ConnectDemoConfig();
    options.password = QStringLiteral("s3cret");
    FakeWallServer fake(options);
    StartFrameAndDocument();
    const QString file = DataPath(QStringLiteral("MatrixSetting.xml"));
    enum class Who { WithoutRight, LoggedOut, Allowed };
    // The allowed user must come last: the earlier rounds expect an empty list and no file, and
    // the successful connect leaves both filled.
    for (Who who : { Who::WithoutRight, Who::LoggedOut, Who::Allowed }) {
        SCOPED_TRACE(::testing::Message() << "user " << int(who));
        // Each round starts as the administrator, who may open the dialog whoever the previous
        // round left logged in.
        ASSERT_TRUE(vyra::test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        CAddMatrixDlg* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        Fill(dialog, QStringLiteral("127.0.0.1"), QString::number(fake.Port()),
            QStringLiteral("admin"), options.password);
        if (who == Who::LoggedOut) {
            ASSERT_TRUE(vyra::test::TryLogOut(*m_frame));
        } else {
            // The list holds the rights taken away from the user, not those given: the round
            // without the right passes 41, and the allowed one passes an empty list.
            vyra::test::PutPowerUser(QStringLiteral("op"),
                who == Who::WithoutRight ? std::initializer_list<int> { kMatrixRight }
                                         : std::initializer_list<int> {});
            ASSERT_TRUE(vyra::test::SwitchUserTo(*m_frame, QStringLiteral("op")));
        }
        const bool allowed = who == Who::Allowed;
        EXPECT_EQ(dialog->isVisible(), allowed);
        // OK as the operator pressed it the moment the user changed.
        dialog->OnOK();
        EXPECT_EQ(Servers().GetCount(), allowed ? 1 : 0);
        EXPECT_EQ(QFile::exists(file), allowed);
        if (allowed) {
            EXPECT_TRUE(fake.WaitForLog(QStringLiteral("login admin ok")));
        }
    }
    // The fake server lives through all three rounds, so a single login line in its log shows that
    // neither refused round reached it, even briefly.
    EXPECT_EQ(fake.Log().filter(QStringLiteral("login")).size(), 1) << "the allowed user's";
}

// Keeps one dialog open while the language goes to German and back, so texts must be refreshed in
// place and not just read when the dialog is built.
TEST_F(WallConnectTest, DialogTextsFollowALanguageChange)
{
    StartFrameAndDocument();
    CAddMatrixDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    const QString pack = m_root + QStringLiteral("/VyraClient_UIdeu.strings");
    {
        // The scope closes the file, which writes out its buffer before the language pack is read
        // from it.
        QFile file(pack);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One line for each text: number, tab, text. The account field uses two of them, 208 for
        // its label and 110 in the list of blank fields, hence Benutzername in one and Konto in
        // the other.
        file.write("108\tIP-Adresse\n109\tAnschluss\n110\tKonto\n208\tBenutzername\n"
                   "209\tKennwort\n");
    }
    const struct {
        bool german;
        QStringList labels; // 1019, 1025, 1021, 1023
        QString blank;
    } steps[] = {
        { true, { "IP-Adresse:", "Anschluss:", "Benutzername:", "Kennwort:" },
            "[IP-Adresse] [Anschluss] [Konto] [Kennwort] " },
        { false, { "IP Address:", "Port:", "Username:", "Password:" },
            "[IP Address] [Port] [Account] [Password] " },
    };
    for (const auto& step : steps) {
        // An empty path goes back to the built-in English texts, which the second step checks.
        ASSERT_TRUE(vyra::StringTable::SetLanguagePack(step.german ? pack : QString()));
        // What the language page does once the language is chosen.
        m_frame->DialogRegistry().UpdateAll();
        QStringList labels;
        for (const char* id : { "1019", "1025", "1021", "1023" }) {
            auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(id));
            // A label that is not found adds an empty string, so the comparison fails with a
            // readable list instead of a null access.
            labels << (label ? label->text() : QString());
        }
        EXPECT_EQ(labels, step.labels) << step.german;
        // With all four fields empty, the blank-field text has to name each of them in the current
        // language.
        Fill(dialog, QString(), QString(), QString(), QString());
        EXPECT_EQ(dialog->GetBlankFields(), step.blank) << step.german;
    }
    dialog->hide();
}

TEST_F(WallConnectTest, ServerSectionsReadMatrixElementsAndTheOldSectionOnlyWithoutTheFile)
{
    // The first entry has no Name, and a foreign element stands between the two Matrix elements;
    // it must be skipped without ending the reading.
    const QString matrix = QStringLiteral(
        "<?xml version=\"1.0\"?><Client_Matrix_Setting><MatrixsNode>"
        "<Matrix ID=\"m1\" IP=\"10.0.0.9\" Port=\"2000\" Username=\"u\" Password=\"p\"/>"
        "<Server Name=\"ignored\"/>"
        "<Matrix Name=\"Lobby\" ID=\"m2\" IP=\"10.0.0.8\" Port=\"2001\" Username=\"u\" "
        "Password=\"p\"/>"
        "</MatrixsNode></Client_Matrix_Setting>");
    const QString legacy = QStringLiteral("<?xml version=\"1.0\"?><Vyra_Client_Setting><Servers>"
                                          "<Matrix Name=\"Old\" ID=\"m9\" IP=\"10.0.0.7\" "
                                          "Port=\"2000\" Username=\"u\" Password=\"p\"/>"
                                          "</Servers></Vyra_Client_Setting>");
    // Needed because the files are written before the first start of the frame and document.
    QDir().mkpath(DataFolder());
    // Writes plain text, so this test also relies on the reader accepting files that are not
    // enciphered. A failed ASSERT in here leaves only the lambda, not the test.
    const auto write = [&](const QString& name, const QString& text) {
        QFile file(DataPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    };
    write(QStringLiteral("setting.xml"), legacy);
    // Both files are present for the first start, so a count of 2 shows that the old entry m9 was
    // not added to the list.
    write(QStringLiteral("MatrixSetting.xml"), matrix);
    StartFrameAndDocument();
    ASSERT_EQ(Servers().GetCount(), 2);
    EXPECT_EQ(Servers().At(0)->GetName(), QStringLiteral("10.0.0.9")) << "no Name: the address";
    EXPECT_EQ(Servers().At(1)->GetName(), QStringLiteral("Lobby"));
    Stop();

    QFile::remove(DataPath(QStringLiteral("MatrixSetting.xml")));
    // Written again so that the old section is there whatever the closing save of the first run
    // did to the file.
    write(QStringLiteral("setting.xml"), legacy);
    StartFrameAndDocument();
    ASSERT_EQ(Servers().GetCount(), 1);
    EXPECT_EQ(Servers().At(0)->GetID(), QStringLiteral("m9"));
    Stop(); // the closing save moves the old server into MatrixSetting.xml
    QByteArray plain;
    ASSERT_TRUE(
        vyra::DecryptSettingsFileBytes(DataPath(QStringLiteral("MatrixSetting.xml")), plain));
    EXPECT_TRUE(plain.contains("ID=\"m9\"")) << plain.constData();
}

// The numbers between the dots are put together as base-256 digits in 32 bits, and odd input still
// gives a value instead of an error.
TEST(VyraClientDocWall, IpStringToNumber)
{
    // An empty part is skipped, so 10..1 gives 10 * 256 + 1 = 2561. Leading blanks and a plus sign
    // are accepted, 1 * 256 + 2 = 258. Of 1x only the leading digit counts, 1 * 256 + 7 = 263, and
    // letters alone give 0. With five parts the first is shifted out of the 32 bits.
    const struct {
        const char* text;
        uint32_t value;
    } rows[] = {
        { "192.168.1.10", (192u << 24) + (168u << 16) + (1u << 8) + 10u },
        { "", 0 },
        { "10..1", 2561 },
        { " 1.+2", 258 },
        { "1.2.3.4.5", 0x02030405u },
        { "1x.7", 263 },
        { "a.b", 0 },
    };
    for (const auto& row : rows)
        EXPECT_EQ(vyra::CVyraClientDoc::IpStringToNumber(QString::fromLatin1(row.text)), row.value)
            << row.text;
}
