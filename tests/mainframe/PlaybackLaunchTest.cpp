#include "mainframe/PlaybackLaunch.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "mainframe/CommandIds.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "runtime/Globals.h"
#include "runtime/SystemHelpers.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace vyra;

namespace {

std::shared_ptr<CDevice> Nvr(const QString& name, const QString& ip, const QString& port,
    const QString& user, const QString& password)
{
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetType(CDevice::TypeNVR);
    nvr->SetName(name);
    nvr->SetIP(ip);
    nvr->SetPort(port);
    nvr->SetUsername(user);
    nvr->SetPassword(password);
    return nvr;
}

std::shared_ptr<CDevice> MakeCamera(const QString& name)
{
    auto camera = std::make_shared<CSiteInfo>(nullptr);
    camera->SetType(CDevice::TypeCamera);
    camera->SetName(name);
    camera->SetIP(QStringLiteral("192.168.1.30"));
    camera->SetPort(QStringLiteral("80"));
    return camera;
}

// The list without the export right's line (which ButtonHandsOverTheExportRight checks).
QByteArray WithoutExportLine(QByteArray text)
{
    static const QRegularExpression line(QStringLiteral("Export=[01]\r\n$"));
    return QString::fromUtf8(text).remove(line).toUtf8();
}

QByteArray Golden(const QString& name)
{
    QFile f(test::DataDir() + QStringLiteral("/remoteplayback/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct StartLog {
    QString program;
    QStringList arguments;
    int starts = 0;
};

class LauncherScope {
public:
    explicit LauncherScope(StartLog& log)
    {
        PlaybackLauncher::ResetGuard();
        PlaybackLauncher::SetStarter(
            [&log](const QString& program, const QStringList& args, qint64*) {
                log.program = program;
                log.arguments = args;
                ++log.starts;
                return true;
            });
    }
    ~LauncherScope()
    {
        PlaybackLauncher::SetStarter({});
        PlaybackLauncher::ResetGuard();
    }
};

} // namespace

TEST(PlaybackLaunch, ListFileOfTheMainDeviceList)
{
    CDeviceManager devices;
    devices.AddDevice(Nvr("Lobby", "192.168.1.20", "80", "viewer", "s3cret"));
    devices.AddDevice(MakeCamera("Door"));
    devices.AddDevice(Nvr("Store", "192.168.1.21", "8080", "viewer", "pw"));
    devices.AddWallDevice(Nvr("Wall NVR", "10.0.0.9", "80", "wall", "wallpw").get());
    EXPECT_EQ(BuildPlaybackInfo(devices), Golden(QStringLiteral("playback_info_3dev.ini")));

    const QString path = test::MakeTempDir(QStringLiteral("pbinfo")) + "/playback_info.ini";
    ASSERT_TRUE(WritePlaybackInfo(path, devices));
    QFile f(path);
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
        QFile::Permissions());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Golden(QStringLiteral("playback_info_3dev.ini")));
}

TEST(PlaybackLaunch, FieldsThatWouldSplitLeaveTheNvrOut)
{
    CDeviceManager devices;
    devices.AddDevice(Nvr("Hall,East", "192.168.1.20", "80", "u", "pw"));
    devices.AddDevice(Nvr("Cellar", "192.168.1.22", "80", "u", "p,w"));
    devices.AddDevice(Nvr("Roof", "192.168.1.23", "80", "u", "ok"));
    // QXM-Playback trims the value, takes off quotes around it and keeps 259 characters.
    devices.AddDevice(Nvr(" Attic", "192.168.1.24", "80", "u", "pw"));
    devices.AddDevice(Nvr("Porch", "192.168.1.25", "80", "u", "pw "));
    devices.AddDevice(Nvr("\"Shed", "192.168.1.26", "80", "u", "pw\""));
    devices.AddDevice(Nvr(std::string(64, 'L').c_str(), "192.168.1.27", "80",
        std::string(64, 'u').c_str(), std::string(64, 'p').c_str()));
    devices.AddDevice(Nvr(std::string(64, 'K').c_str(), "192.168.1.28", "80",
        std::string(96, 'u').c_str(), std::string(96, 'p').c_str()));
    QStringList traces;
    SetTraceSink([&traces](const QString& line) { traces << line; });
    const QString path = test::MakeTempDir(QStringLiteral("pbinfo2")) + "/playback_info.ini";
    ASSERT_TRUE(WritePlaybackInfo(path, devices));
    SetTraceSink({});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    EXPECT_TRUE(written.startsWith(
        "[PlaybackInfo]\r\nCount=8\r\nNVR3=Roof,192.168.1.23,80,u,ok\r\nNVR7=LLLL"))
        << written.constData();
    EXPECT_EQ(written.count("\r\nNVR"), 2) << "the longest line that is read whole is kept";
    const QString all = traces.join(QString());
    for (const char* name : { "Hall,East", "Cellar", " Attic", "Porch", "\"Shed", "KKKK" })
        EXPECT_TRUE(all.contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(all.contains("p,w"));
}

TEST(PlaybackLaunch, LanguageCodes)
{
    const std::pair<int, const char*> cases[]
        = { { 2052, "zh-ch" }, { 1028, "zh-tw" }, { 9, "en-us" }, { 8, "en-us" }, { 1081, "en-us" },
              { 5121, "en-us" }, { 2070, "pt" }, { 18, "ko-kr" }, { 5, "cz" } };
    for (const auto& [id, code] : cases)
        EXPECT_EQ(GetPlaybackLanguageCode(id), QString::fromLatin1(code)) << id;
}

TEST(PlaybackLaunch, StartsWithoutAShellUnlessACopyRuns)
{
    StartLog log;
    LauncherScope scope(log);
    EXPECT_TRUE(
        PlaybackLauncher::Launch("/opt/x/QXM-Playback", "/data/playback_info.ini", "zh-tw"));
    EXPECT_EQ(log.program, "/opt/x/QXM-Playback");
    EXPECT_EQ(log.arguments, (QStringList { "/data/playback_info.ini", "zh-tw" }));
    // A second click right away: the new copy may not hold its name yet.
    EXPECT_FALSE(
        PlaybackLauncher::Launch("/opt/x/QXM-Playback", "/data/playback_info.ini", "zh-tw"));
    EXPECT_EQ(log.starts, 1);

    PlaybackLauncher::ResetGuard();
    SingleInstance running;
    ASSERT_TRUE(running.Acquire(QString::fromLatin1(PlaybackLauncher::kInstanceName)));
    EXPECT_TRUE(PlaybackLauncher::IsRunning());
    EXPECT_FALSE(PlaybackLauncher::Launch("/opt/x/QXM-Playback", "/p", "en-us"));
    EXPECT_EQ(log.starts, 1);
    running.Release();
    EXPECT_FALSE(PlaybackLauncher::IsRunning());
    EXPECT_FALSE(PlaybackLauncher::Launch(QString(), "/p", "en-us")); // no program found
    EXPECT_TRUE(PlaybackLauncher::Launch("/opt/x/QXM-Playback", "/p", "en-us"));
    EXPECT_EQ(log.starts, 2);
}

namespace {

// Sets an environment variable for the scope and puts the old state back.
class EnvScope {
public:
    EnvScope(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvScope()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

class PlaybackButtonTest : public test::ClientFrameFixture {
protected:
    PlaybackButtonTest()
        : ClientFrameFixture(QStringLiteral("pb-button"))
    {
    }
};

} // namespace

// The Playback button in the real main window: its click posts the launch, whose handler writes
// the list file of the main device list in the data folder (video-wall copies left out) and
// starts the program with exactly {file, language code}.
TEST_F(PlaybackButtonTest, ButtonWritesTheListAndStartsTheProgram)
{
    LoadFrame();
    CDeviceManager& devices = m_frame->Document()->GetDeviceManager();
    devices.AddDevice(Nvr("Lobby", "192.168.1.20", "80", "viewer", "s3cret"));
    devices.AddDevice(MakeCamera("Door"));
    devices.AddDevice(Nvr("Store", "192.168.1.21", "8080", "viewer", "pw"));
    devices.AddWallDevice(Nvr("Wall NVR", "10.0.0.9", "80", "wall", "wallpw").get());
    const QString savedExe = g_szPlaybackExePath;
    const int savedLanguage = g_nLanguageID;
    g_szPlaybackExePath = QStringLiteral("/opt/vyra/QXM-Playback");
    g_nLanguageID = 1028;

    StartLog log;
    LauncherScope scope(log);
    EXPECT_TRUE(m_frame->OnCommand(cmd::kPlayback, {}));
    EXPECT_EQ(log.starts, 0) << "the click only posts the launch";
    EXPECT_TRUE(WaitPumping([&log] { return log.starts > 0; }, 10000));
    g_szPlaybackExePath = savedExe;
    g_nLanguageID = savedLanguage;

    const QString file = DataPath(QStringLiteral("playback_info.ini"));
    EXPECT_EQ(log.program, QStringLiteral("/opt/vyra/QXM-Playback"));
    EXPECT_EQ(log.arguments, (QStringList { file, QStringLiteral("zh-tw") }));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The administrator may export: the list says so after the NVRs.
    EXPECT_EQ(f.readAll(), Golden(QStringLiteral("playback_info_3dev.ini")) + "Export=1\r\n");
    EXPECT_EQ(log.starts, 1);
}

// The Export right goes to QXM-Playback with the list: an account without it is handed
// "Export=0", and QXM-Playback then exports nothing.
TEST_F(PlaybackButtonTest, ButtonHandsOverTheExportRight)
{
    constexpr int kExportRight = 38;
    LoadFrame();
    m_frame->Document()->GetDeviceManager().AddDevice(
        Nvr("Lobby", "192.168.1.20", "80", "viewer", "s3cret"));
    const QString savedExe = g_szPlaybackExePath;
    g_szPlaybackExePath = QStringLiteral("/opt/vyra/QXM-Playback");
    test::PutPowerUser(QStringLiteral("op"), { kExportRight });
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    StartLog log;
    LauncherScope scope(log);
    EXPECT_TRUE(m_frame->OnCommand(cmd::kPlayback, {}));
    EXPECT_TRUE(WaitPumping([&log] { return log.starts > 0; }, 10000));
    g_szPlaybackExePath = savedExe;
    QFile f(DataPath(QStringLiteral("playback_info.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.endsWith("\r\nExport=0\r\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("Export=1"));
}

// The list file cannot be written (a folder stands at its path): the operator is told which
// file in which folder, and the program is not started on a list that is not this client's.
TEST_F(PlaybackButtonTest, ButtonWithAnUnwritableListTellsAndStartsNothing)
{
    LoadFrame();
    m_frame->Document()->GetDeviceManager().AddDevice(
        Nvr("Lobby", "192.168.1.20", "80", "viewer", "s3cret"));
    const QString file = DataPath(QStringLiteral("playback_info.ini"));
    ASSERT_TRUE(QDir().mkpath(file));
    const QString savedExe = g_szPlaybackExePath;
    g_szPlaybackExePath = QStringLiteral("/opt/vyra/QXM-Playback");
    MessageBox::SetAutoAnswer(IDOK);
    MessageBox::ClearShownTexts();

    StartLog log;
    LauncherScope scope(log);
    EXPECT_TRUE(m_frame->OnCommand(cmd::kPlayback, {}));
    EXPECT_TRUE(WaitPumping([] { return !MessageBox::ShownTexts().isEmpty(); }, 10000));
    g_szPlaybackExePath = savedExe;
    MessageBox::SetAutoAnswer(0);
    const QString told = MessageBox::ShownTexts().join('\n');
    MessageBox::ClearShownTexts();
    EXPECT_TRUE(told.contains(QStringLiteral("NVR list could not be written")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("\"playback_info.ini\""))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(DataFolder()))) << told.toStdString();
    EXPECT_EQ(log.starts, 0);
    QDir(file).removeRecursively();
}

// NVRs whose fields would split in the list file are left out of it: the operator is told which
// (never their passwords) before the program starts on the others.
TEST_F(PlaybackButtonTest, ButtonTellsWhichNvrsAreLeftOutBeforeTheStart)
{
    LoadFrame();
    CDeviceManager& devices = m_frame->Document()->GetDeviceManager();
    devices.AddDevice(Nvr("Hall,East", "192.168.1.20", "80", "u", "pw1"));
    devices.AddDevice(Nvr("Cellar", "192.168.1.22", "80", "u", "p,w"));
    devices.AddDevice(Nvr("Attic", "192.168.1.24", "80", "first\nsecond", "pw3"));
    devices.AddDevice(Nvr("Upper\nDeck", "192.168.1.25", "80", "u", "pw4"));
    devices.AddDevice(Nvr("Roof", "192.168.1.23", "80", "u", "ok"));
    const QString savedExe = g_szPlaybackExePath;
    g_szPlaybackExePath = QStringLiteral("/opt/vyra/QXM-Playback");
    MessageBox::SetAutoAnswer(IDOK);
    MessageBox::ClearShownTexts();

    StartLog log;
    LauncherScope scope(log);
    QStringList toldBeforeStart;
    PlaybackLauncher::SetStarter([&](const QString&, const QStringList&, qint64*) {
        toldBeforeStart = MessageBox::ShownTexts();
        ++log.starts;
        return true;
    });
    EXPECT_TRUE(m_frame->OnCommand(cmd::kPlayback, {}));
    EXPECT_TRUE(WaitPumping([&log] { return log.starts > 0; }, 10000));
    g_szPlaybackExePath = savedExe;
    MessageBox::SetAutoAnswer(0);
    MessageBox::ClearShownTexts();

    ASSERT_EQ(toldBeforeStart.size(), 1) << toldBeforeStart.join('\n').toStdString();
    const QString told = toldBeforeStart.front();
    for (const char* name : { "\"Hall,East\"", "\"Cellar\"", "\"Attic\"", "\"Upper Deck\"" })
        EXPECT_TRUE(told.contains(QLatin1String(name))) << name << "\n" << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("comma or a line break"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("Roof")));
    EXPECT_FALSE(told.contains(QStringLiteral("p,w")));
    QFile f(DataPath(QStringLiteral("playback_info.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(WithoutExportLine(f.readAll()),
        QByteArray("[PlaybackInfo]\r\nCount=5\r\nNVR5=Roof,192.168.1.23,80,u,ok\r\n"));
}

// A double-click on Playback with an NVR left out: the second launch comes while the first's
// box is open. QXM-Playback starts once, the operator sees the one box about the NVR (no
// "already running" of the copy just started) and the list it reads stays.
TEST_F(PlaybackButtonTest, DoubleClickWhileTheLeftOutBoxIsOpenStartsOnce)
{
    LoadFrame();
    CDeviceManager& devices = m_frame->Document()->GetDeviceManager();
    devices.AddDevice(Nvr("Hall,East", "192.168.1.20", "80", "u", "pw1"));
    devices.AddDevice(Nvr("Roof", "192.168.1.23", "80", "u", "ok"));
    const QString savedExe = g_szPlaybackExePath;
    g_szPlaybackExePath = QStringLiteral("/opt/vyra/QXM-Playback");
    StartLog log;
    LauncherScope scope(log);
    MessageBox::SetAutoAnswer(0);
    // Each box is answered a tick after it shows; meanwhile a call is queued for the UI thread,
    // as the engine's threads do all the time, so that the box's loop runs what waits in the
    // queue (the second launch).
    QStringList boxes;
    QPointer<QMessageBox> seen;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (box != seen) {
            seen = box;
            PostToUiThread([] { });
            return;
        }
        boxes << box->text();
        box->accept();
    });
    answerer.start(20);

    EXPECT_TRUE(m_frame->OnCommand(cmd::kPlayback, {}));
    EXPECT_TRUE(m_frame->OnCommand(cmd::kPlayback, {}));
    EXPECT_TRUE(WaitPumping(
        [&] { return log.starts > 0 && !QApplication::activeModalWidget(); }, 10000));
    QCoreApplication::sendPostedEvents();
    answerer.stop();
    g_szPlaybackExePath = savedExe;

    EXPECT_EQ(log.starts, 1);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("\"Hall,East\""))) << boxes[0].toStdString();
    EXPECT_TRUE(QFile::exists(DataPath(QStringLiteral("playback_info.ini"))));
}

// The Playback button starts the built QXM-Playback (beside the test program, where the build
// puts it for the client too) on the list file; with its screenshot hook the program logs in to
// the first NVR of that file, plays its first camera and saves a grab of its window.
TEST_F(PlaybackButtonTest, ButtonStartsTheBuiltProgramWhichPlaysTheListedNvr)
{
    const QString program
        = QCoreApplication::applicationDirPath() + QStringLiteral("/Playback/QXM-Playback");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    LoadFrame();
    m_frame->Document()->GetDeviceManager().AddDevice(
        Nvr("VU-RAD Main", "127.0.0.1", "1095", "admin", "admin"));
    const QString shot = m_root + QStringLiteral("/qxm-playback.png");
    {
        EnvScope hook("VYRA_QXM_SHOT", shot.toUtf8());
        const QString savedExe = g_szPlaybackExePath;
        g_szPlaybackExePath = program;
        PlaybackLauncher::ResetGuard();
        EXPECT_TRUE(m_frame->OnCommand(cmd::kPlayback, {}));
        const bool saved = WaitPumping([&] { return QFile::exists(shot); }, 90000);
        g_szPlaybackExePath = savedExe;
        ASSERT_TRUE(saved) << "the program saved no grab";
        // The program holds its name while it runs and exits after the grab.
        EXPECT_TRUE(WaitPumping([] { return !PlaybackLauncher::IsRunning(); }, 30000));
    }

    QImage grab;
    ASSERT_TRUE(WaitPumping([&] { return grab.load(shot); }, 5000));
    EXPECT_GE(grab.width(), 320);
    // The upper part of the window holds only the menu, the camera list and the picture pane:
    // coloured pixels there come from a played picture (the day bar is further down).
    int coloured = 0;
    for (int y = 0; y < grab.height() * 6 / 10; y += 4)
        for (int x = 0; x < grab.width(); x += 4) {
            const QColor c = grab.pixelColor(x, y);
            coloured += c.hsvSaturation() > 120 && c.value() > 60 ? 1 : 0;
        }
    EXPECT_GT(coloured, 200) << "a picture, not a black pane";
    QFile::remove(test::ShotsDir() + QStringLiteral("/qxm-playback.png"));
    QFile::copy(shot, test::ShotsDir() + QStringLiteral("/qxm-playback.png"));
}

// The Playback button at the moment of use: only a logged-in user with the Playback right
// starts QXM-Playback, and the list handed to it holds only NVRs that user may use, all of
// their channels included (the program cannot hide one): a denied NVR's name, address and
// password never reach the file.
TEST_F(PlaybackButtonTest, ButtonHandsOverOnlyTheNvrsTheUserMayUse)
{
    LoadFrame();
    CDeviceManager& devices = m_frame->Document()->GetDeviceManager();
    devices.AddDevice(Nvr("Lobby", "192.168.1.20", "80", "viewer", "s3cret"));
    devices.AddDevice(MakeCamera("Door"));
    const std::shared_ptr<CDevice> store = Nvr("Store", "192.168.1.21", "8080", "viewer", "pw");
    devices.AddDevice(store);
    const std::shared_ptr<CDevice> hall = Nvr("Hall", "192.168.1.22", "80", "viewer", "hallpw");
    QString site;
    static_cast<CNVSInfo*>(hall.get())->AddChannel(QStringLiteral("Hall ch1"), site);
    devices.AddDevice(hall);
    const QString hallChannel = static_cast<CNVSInfo*>(hall.get())->GetChannelAt(0)->GetFullID();
    const QString savedExe = g_szPlaybackExePath;
    g_szPlaybackExePath = QStringLiteral("/opt/vyra/QXM-Playback");
    const QString file = DataPath(QStringLiteral("playback_info.ini"));

    enum class Who { Allowed, WithoutPlayback, LoggedOut };
    for (Who who : { Who::WithoutPlayback, Who::LoggedOut, Who::Allowed }) {
        SCOPED_TRACE(int(who));
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        if (who == Who::LoggedOut) {
            ASSERT_TRUE(test::TryLogOut(*m_frame));
        } else {
            test::PutPowerUser(QStringLiteral("op"), { who == Who::WithoutPlayback ? 40 : 42 },
                { store->GetID(), hallChannel });
            ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
        }
        QFile::remove(file);
        StartLog log;
        LauncherScope scope(log);
        EXPECT_TRUE(m_frame->OnCommand(cmd::kPlayback, {}));
        QCoreApplication::sendPostedEvents(); // the click posts the launch
        QCoreApplication::processEvents();
        if (who != Who::Allowed) {
            EXPECT_EQ(log.starts, 0);
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        EXPECT_EQ(log.starts, 1);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(WithoutExportLine(f.readAll()),
            QByteArray(
                "[PlaybackInfo]\r\nCount=4\r\nNVR1=Lobby,192.168.1.20,80,viewer,s3cret\r\n"));
    }
    g_szPlaybackExePath = savedExe;
}

// The NVR's reconnect publishes its rebuilt channels on its own thread: the button's check of
// what the user may use walks one whole list, never one freed under it.
TEST_F(PlaybackButtonTest, ChannelsRebuiltByAReconnectMeanwhileAreReadWhole)
{
    LoadFrame();
    CDeviceManager& devices = m_frame->Document()->GetDeviceManager();
    const std::shared_ptr<CDevice> lobby = Nvr("Lobby", "192.168.1.20", "80", "viewer", "pw");
    auto* nvr = static_cast<CNVSInfo*>(lobby.get());
    QString site;
    for (const char* name : { "ch1", "ch2", "ch3", "ch4" })
        nvr->AddChannel(QString::fromLatin1(name), site);
    devices.AddDevice(lobby);
    const CNVSInfo::ChannelSnapshot listed = nvr->Channels();
    const QString savedExe = g_szPlaybackExePath;
    g_szPlaybackExePath = QStringLiteral("/opt/vyra/QXM-Playback");
    test::PutPowerUser(QStringLiteral("op"), {});
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));

    struct Rebuilder {
        std::atomic<bool> done { false };
        std::thread thread;
        ~Rebuilder()
        {
            done = true;
            if (thread.joinable())
                thread.join();
        }
    } reconnect;
    reconnect.thread = std::thread([&] {
        while (!reconnect.done.load()) {
            CNVSInfo::ChannelList fresh;
            for (const auto& c : *listed) {
                auto copy = std::make_shared<CSiteInfo>(nvr);
                copy->CopyFrom(nvr->GetConnectionID(), c.get());
                fresh.push_back(std::move(copy));
            }
            nvr->ReplaceRebuiltChannels(std::move(fresh));
        }
    });
    StartLog log;
    LauncherScope scope(log);
    MessageBox::SetAutoAnswer(IDOK); // presses within a second of the start are told
    for (int press = 0; press < 200; ++press) {
        EXPECT_TRUE(m_frame->OnCommand(cmd::kPlayback, {}));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_GT(log.starts, 0);
    g_szPlaybackExePath = savedExe;
}

// The button's rights check at the moment of use, for what the NVR itself does not show: a time
// search's playback driver listed beside its NVR (a copy under keys no deny-list names, holding
// the NVR's password), and an NVR that lists no channel now (its connect failed) while a channel
// of it is denied. Neither reaches the file; an allowed NVR does, without its driver.
TEST_F(PlaybackButtonTest, ButtonHandsOverNoDriverCopyNorAnNvrWithADeniedChannelUnlisted)
{
    LoadFrame();
    CDeviceManager& devices = m_frame->Document()->GetDeviceManager();
    devices.AddDevice(Nvr("Lobby", "192.168.1.20", "80", "viewer", "s3cret"));
    const QString savedExe = g_szPlaybackExePath;
    g_szPlaybackExePath = QStringLiteral("/opt/vyra/QXM-Playback");
    const QString file = DataPath(QStringLiteral("playback_info.ini"));
    const QByteArray lobby = "NVR1=Lobby,192.168.1.20,80,viewer,s3cret\r\n";
    const QByteArray store = "NVR2=Store,192.168.1.21,8080,viewer,storepw\r\n";

    struct Case {
        const char* what;
        bool channelListed; // Store lists its channel
        bool channelDenied; // the account's deny-list names Store's channel
        bool driverListed; // a time search's playback driver of Store is in the list
        QByteArray expected;
    } const cases[] = {
        { "driver of a partly denied NVR", true, true, true,
            "[PlaybackInfo]\r\nCount=3\r\n" + lobby },
        { "driver of an allowed NVR", true, false, true,
            "[PlaybackInfo]\r\nCount=3\r\n" + lobby + store },
        { "denied channel not listed", false, true, false,
            "[PlaybackInfo]\r\nCount=2\r\n" + lobby },
        { "denied channel listed", true, true, false, "[PlaybackInfo]\r\nCount=2\r\n" + lobby },
        { "allowed", true, false, false, "[PlaybackInfo]\r\nCount=2\r\n" + lobby + store },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<CDevice> nvr
            = Nvr("Store", "192.168.1.21", "8080", "viewer", "storepw");
        auto* source = static_cast<CNVSInfo*>(nvr.get());
        QString site;
        source->AddChannel(QStringLiteral("Store ch1"), site);
        const QString channelKey = source->GetChannelAt(0)->GetFullID();
        if (!c.channelListed)
            source->ReplaceChannels({}); // as a failed connect leaves it
        devices.AddDevice(nvr);
        QString driverId;
        if (c.driverListed) {
            // As the time search opens the NVR for playback.
            auto* driver = static_cast<CNVSInfo*>(devices.CreateDevice(
                CDevice::TypeNVR, QStringLiteral("KestNVRPB"), source->GetName(), driverId));
            ASSERT_TRUE(driver);
            driver->SetPlaybackSourceKey(source->GetID());
            driver->SetIP(source->GetIP());
            driver->SetPort(source->GetPort(0), 0);
            driver->SetUsername(source->GetUsername());
            driver->SetPassword(source->GetPassword());
            for (const auto& channel : *source->Channels())
                driver->AddChannelCopy(channel.get());
        }
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        test::PutPowerUser(QStringLiteral("op"), {},
            c.channelDenied ? QStringList { channelKey } : QStringList {});
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
        QFile::remove(file);
        {
            StartLog log;
            LauncherScope scope(log);
            EXPECT_TRUE(m_frame->OnCommand(cmd::kPlayback, {}));
            ASSERT_TRUE(WaitPumping([&log] { return log.starts > 0; }, 10000));
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(WithoutExportLine(f.readAll()).toStdString(), c.expected.toStdString());
        if (!driverId.isEmpty())
            devices.RemoveDevice(driverId);
        devices.RemoveDevice(source->GetID());
    }
    g_szPlaybackExePath = savedExe;
}
