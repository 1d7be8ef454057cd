// QXM-Playback and its NVR list across a change of user: the list (it holds passwords) lives
// only until the program has read it, the copy started for one user ends when another takes the
// workstation, and a click that starts nothing says so.
#include "mainframe/PlaybackLaunch.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "mainframe/CommandIds.h"
#include "mainframe/users/UsersController.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Waits.h"
#include "runtime/Globals.h"
#include "runtime/SystemHelpers.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <signal.h>

using namespace vyra;

namespace {

std::shared_ptr<CDevice> Nvr(const QString& name, const QString& ip, const QString& password)
{
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetType(CDevice::TypeNVR);
    nvr->SetName(name);
    nvr->SetIP(ip);
    nvr->SetPort(QStringLiteral("80"));
    nvr->SetUsername(QStringLiteral("viewer"));
    nvr->SetPassword(password);
    return nvr;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PlaybackProgramUserChangeTest : public test::ClientFrameFixture {
protected:
    PlaybackProgramUserChangeTest()
        : ClientFrameFixture(QStringLiteral("pb-user"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        m_savedExe = g_szPlaybackExePath;
        PlaybackLauncher::ResetGuard();
    }
    void TearDown() override
    {
        PlaybackLauncher::SetStarter({});
        PlaybackLauncher::ResetGuard();
        g_szPlaybackExePath = m_savedExe;
        for (qint64 pid : m_pids)
            ::kill(pid_t(pid), SIGKILL);
        ClientFrameFixture::TearDown();
    }

    // Admin may use both NVRs; "op" is denied Store.
    void AddNvrsAndOp()
    {
        CDeviceManager& devices = m_frame->Document()->GetDeviceManager();
        devices.AddDevice(Nvr("Lobby", "192.168.1.20", "lobbypw"));
        const auto store = Nvr("Store", "192.168.1.21", "storepw");
        devices.AddDevice(store);
        test::PutPowerUser(QStringLiteral("op"), {}, { store->GetID() });
    }

    // Each start: the list the program is handed, as it stands when it starts.
    void RecordStarts(bool realProgram)
    {
        PlaybackLauncher::SetStarter(
            [this, realProgram](const QString& program, const QStringList& args, qint64* pid) {
                m_lists << ReadAll(args.value(0));
                if (!realProgram)
                    return true;
                const bool started = QProcess::startDetached(program, args, QString(), pid);
                if (started)
                    m_pids << *pid;
                return started;
            });
    }

    void ClickPlayback()
    {
        EXPECT_TRUE(m_frame->OnCommand(cmd::kPlayback, {}));
        QCoreApplication::sendPostedEvents(); // the click posts the launch
        QCoreApplication::processEvents();
    }

    QString ListFile() const { return DataPath(QStringLiteral("playback_info.ini")); }

    QString m_savedExe;
    QList<QByteArray> m_lists;
    QList<qint64> m_pids;
};

} // namespace

// Admin clicks Playback; then Switch User to an account denied Store, Log out, or the close of
// the client: the list with Store's password is gone at once, whether the program read it or not.
TEST_F(PlaybackProgramUserChangeTest, ListFileGoesAtSwitchUserLogOutAndExit)
{
    LoadFrame();
    AddNvrsAndOp();
    g_szPlaybackExePath = QStringLiteral("/opt/vyra/QXM-Playback");
    RecordStarts(false); // a program that never reads its list

    enum class Then { SwitchUser, LogOut, Exit };
    for (Then then : { Then::SwitchUser, Then::LogOut, Then::Exit }) {
        SCOPED_TRACE(int(then));
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        PlaybackLauncher::ResetGuard();
        const qsizetype starts = m_lists.size();
        ClickPlayback();
        ASSERT_EQ(m_lists.size(), starts + 1);
        ASSERT_TRUE(m_lists.back().contains("storepw"));
        ASSERT_TRUE(QFile::exists(ListFile()));
        switch (then) {
        case Then::SwitchUser:
            ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
            break;
        case Then::LogOut:
            ASSERT_TRUE(test::TryLogOut(*m_frame));
            break;
        case Then::Exit:
            MessageBox::SetAutoAnswer(IDYES);
            EXPECT_TRUE(m_frame->close());
            break;
        }
        EXPECT_FALSE(QFile::exists(ListFile())) << ReadAll(ListFile()).toStdString();
    }
}

// An account edit that takes from the current user the Playback right or an NVR its copy was
// handed ends the copy (its list goes); an edit that leaves both keeps it.
TEST_F(PlaybackProgramUserChangeTest, AccountEditThatTakesAHandedNvrEndsTheCopy)
{
    LoadFrame();
    AddNvrsAndOp();
    g_szPlaybackExePath = QStringLiteral("/opt/vyra/QXM-Playback");
    RecordStarts(false); // a program that never reads its list
    QString lobby, store;
    for (const auto& device : *m_frame->Document()->GetDeviceManager().Devices())
        (device->GetName() == QStringLiteral("Store") ? store : lobby) = device->GetID();
    constexpr int kPlayback = 40;
    const struct {
        const char* edit;
        std::initializer_list<int> without;
        QStringList denied;
        bool ends;
    } cases[] = {
        { "nothing more taken", {}, { store }, false },
        { "Lobby denied too", {}, { store, lobby }, true },
        { "the Playback right taken", { kPlayback }, { store }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        test::PutPowerUser(QStringLiteral("op"), {}, { store });
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
        PlaybackLauncher::ResetGuard();
        ClickPlayback();
        ASSERT_TRUE(QFile::exists(ListFile()));
        ASSERT_TRUE(ReadAll(ListFile()).contains("Lobby"));
        // The account dialog's Apply: op's own entry edited.
        {
            CsLock lock(g_csAccounts);
            for (const auto& account : g_AccountList) {
                if (account->GetName() != QStringLiteral("op"))
                    continue;
                account->SetDeviceList(c.denied);
                for (int right : c.without)
                    account->SetAuthorityByIndex(right, 0);
            }
        }
        m_frame->Controllers().users->ApplyAccountEdit();
        EXPECT_EQ(!QFile::exists(ListFile()), c.ends);
    }
}

// A Playback click taken by the exit's waits (the window still takes clicks there) starts no
// copy and leaves no list with the NVRs' passwords behind.
TEST_F(PlaybackProgramUserChangeTest, PlaybackClickedWhileTheExitWaitsStartsNothing)
{
    LoadFrame();
    AddNvrsAndOp();
    g_szPlaybackExePath = QStringLiteral("/opt/vyra/QXM-Playback");
    RecordStarts(false);
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
    PlaybackLauncher::ResetGuard();
    m_frame->AddShutdownStep(IFrameServices::kShutdownDevices - 1, QStringLiteral("click"), [&] {
        m_frame->OnCommand(cmd::kPlayback, {});
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    });
    MessageBox::SetAutoAnswer(IDYES);
    EXPECT_TRUE(m_frame->close());
    EXPECT_TRUE(m_lists.isEmpty());
    EXPECT_FALSE(QFile::exists(ListFile()));
}

// The real QXM-Playback started for Admin reads its list (and removes it), and ends when op
// switches in: op's click then starts it on op's own list, without Store. Log out ends op's copy.
TEST_F(PlaybackProgramUserChangeTest, CopyOfTheFormerUserEndsAndTheNextClickStartsTheNewUsers)
{
    const QString program
        = QCoreApplication::applicationDirPath() + QStringLiteral("/Playback/QXM-Playback");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    LoadFrame();
    AddNvrsAndOp();
    g_szPlaybackExePath = program;
    RecordStarts(true);

    ClickPlayback();
    ASSERT_EQ(m_lists.size(), 1);
    EXPECT_TRUE(m_lists[0].contains("Store,192.168.1.21"));
    ASSERT_TRUE(WaitPumping(
        [&] { return PlaybackLauncher::IsRunning() && !QFile::exists(ListFile()); }, 30000))
        << "the program runs and has read its list";

    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    EXPECT_TRUE(WaitPumping([] { return !PlaybackLauncher::IsRunning(); }, 20000))
        << "Admin's copy still lists Store for op";

    PlaybackLauncher::ResetGuard();
    ClickPlayback();
    ASSERT_EQ(m_lists.size(), 2);
    EXPECT_TRUE(m_lists[1].contains("Lobby,192.168.1.20"));
    EXPECT_FALSE(m_lists[1].contains("Store"));
    ASSERT_TRUE(WaitPumping(
        [&] { return PlaybackLauncher::IsRunning() && !QFile::exists(ListFile()); }, 30000));

    ASSERT_TRUE(test::TryLogOut(*m_frame));
    EXPECT_TRUE(WaitPumping([] { return !PlaybackLauncher::IsRunning(); }, 20000));
}

// A click while a copy runs (one the client did not start, or one started a moment ago) starts
// nothing: the operator is told, and no list with passwords is left for nobody to read.
TEST_F(PlaybackProgramUserChangeTest, ClickThatStartsNothingIsToldAndLeavesNoList)
{
    LoadFrame();
    AddNvrsAndOp();
    g_szPlaybackExePath = QStringLiteral("/opt/vyra/QXM-Playback");
    RecordStarts(false);
    MessageBox::SetAutoAnswer(IDOK);

    enum class Case { CopyRuns, JustStarted, StartFails };
    for (Case c : { Case::CopyRuns, Case::JustStarted, Case::StartFails }) {
        SCOPED_TRACE(int(c));
        PlaybackLauncher::ResetGuard();
        SingleInstance running;
        if (c == Case::CopyRuns) {
            ASSERT_TRUE(running.Acquire(QString::fromLatin1(PlaybackLauncher::kInstanceName)));
        }
        if (c == Case::JustStarted) {
            ClickPlayback();
            ASSERT_EQ(m_lists.size(), 1);
            QFile::remove(ListFile()); // as the program does once it has read it
        }
        if (c == Case::StartFails)
            PlaybackLauncher::SetStarter(
                [](const QString&, const QStringList&, qint64*) { return false; });
        MessageBox::ClearShownTexts();
        ClickPlayback();
        const QString told = MessageBox::ShownTexts().join('\n');
        EXPECT_TRUE(told.contains(c == Case::StartFails ? QStringLiteral("could not be started")
                                                        : QStringLiteral("already running")))
            << told.toStdString();
        EXPECT_FALSE(QFile::exists(ListFile()));
    }
    EXPECT_EQ(m_lists.size(), 1);
}
