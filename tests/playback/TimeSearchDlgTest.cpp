#include "playback/timesearch/TimeSearchDlg.h"

#include "accounts/UACManager.h"
#include "controls/AFCYearSelectWnd.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "devices/SiteInfo.h"
#include "platform/ui/MessageBox.h"
#include "playback/HttpDownloadDlg.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/PreviewDlg.h"
#include "playback/timesearch/RecordStore.h"
#include "playback/timesearch/TimeSearchHost.h"
#include "sdk/vyrasite/SimExportServer.h"
#include "tests/common/TestEnv.h"
#include "tests/devices/DeviceTestSupport.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr char kKey[] = "127.0.0.1:18000";

struct FakeHost : ITimeSearchHost {
    CDeviceManager devices;
    int tilesRemoved = 0;
    int layoutFor = 0;
    QStringList shown;
    QString data;
    CDeviceManager* Devices() override { return &devices; }
    void RemoveAllTiles() override { ++tilesRemoved; }
    void SelectLayoutForChannels(int count) override
    {
        layoutFor = count;
        if (onLayout) // what runs in the wait of the layout's change
            onLayout();
    }
    std::function<void()> onLayout;
    bool ShowChannelInFreeCell(const QString& key) override
    {
        shown << key;
        return true;
    }
    void RebuildDeviceTree() override { }
    void SetPlaybackPanelPlaying() override { }
    void RepaintLiveViews() override { }
    QString DataFolder() override { return data; }
    bool TilesChanging() override { return false; }
};

struct TimeSearchTest : devtest::SimFixture {
    void SetUp() override
    {
        SimFixture::SetUp();
        std::string world = vyrasim::SimControl::DemoWorldText();
        // The second-family NVR keeps UTC+8 without daylight saving (mode 1).
        const std::string anchor = "name=\"S-NVR East\"";
        world.replace(
            world.find(anchor), anchor.size(), anchor + " timezoneBias=\"-480\" tzid=\"1\"");
        EditWorld(world);
        ASSERT_TRUE(LoadWorld(world));
        CRecordStore::Shared().Reset();
        vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
        vyra::MessageBox::ClearShownTexts();
        // The export's download dialog asks nothing: a 401 stays refused.
        CHttpDownloadDlg::SetCredentialsAsker([](QWidget*, QString&, QString&) { return false; });
        g_nPlayState = 0;
        // The search asks the user's Playback and Export rights when it is used.
        g_bLoggedOut = 0;
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        QString id;
        CDevice* nvr = host.devices.CreateDevice(
            2, QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR East"), id);
        nvr->SetIP(QStringLiteral("127.0.0.1"));
        // By a port of the test's own, where its exports are served: the client on the demo
        // world may hold the NVR's own port.
        const int port = vyrasim::SimControl::ServeExportsOnOwnPort(kKey);
        ASSERT_GT(port, 0);
        nvr->SetPort(QString::number(port), 0);
        nvr->SetUsername(QStringLiteral("admin"));
        nvr->SetPassword(QStringLiteral("admin"));
        nvrId = id;
        host.data = vyra::test::MakeTempDir(QStringLiteral("timesearch"));
        dlg = std::make_unique<CTimeSearchDlg>(&host);
    }
    virtual void EditWorld(std::string& /*world*/) { }
    void TearDown() override
    {
        dlg.reset();
        CHttpDownloadDlg::SetCredentialsAsker({});
        vyra::MessageBox::SetAutoAnswer(0);
        g_nPlayState = 0;
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        SimFixture::TearDown();
    }
    void OpenAndShow()
    {
        ASSERT_TRUE(dlg->OpenNVRPlayback(nvrId));
        dlg->ClearStoredDay();
        dlg->show();
        ASSERT_GT(dlg->NameView()->Rows().size(), 1u);
    }
    // Shows yesterday (UTC) and returns its midnight: the whole day lies in the past on every
    // clock, so its recordings exist whatever the hour of the run (today's morning on the NVR's
    // clock is still to come in the first hours of a UTC day).
    int64_t ShowYesterday()
    {
        const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
        dlg->Picker()->SetDate(day.year(), day.month(), day.day());
        dlg->OnCalendarSelChange();
        return QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    }
    int64_t Today() const
    {
        return QDateTime(QDateTime::currentDateTimeUtc().date(), QTime(0, 0), Qt::UTC)
            .toSecsSinceEpoch();
    }
    static int Count(const char* name)
    {
        int n = 0;
        for (const auto& c : vyrasim::SimControl::CallLog())
            n += c.name == name;
        return n;
    }
    FakeHost host;
    QString nvrId;
    std::unique_ptr<CTimeSearchDlg> dlg;
};

} // namespace

TEST_F(TimeSearchTest, OkChecksThenPlaysInUtc)
{
    OpenAndShow();
    EXPECT_EQ(CRecordStore::Shared().NvrTimeZoneMode.load(), 1);
    const int64_t ten = ShowYesterday() + 10 * 3600;
    const struct {
        int seconds;
        int ticks;
        const char* message;
    } refusals[] = {
        { 0, 1, "Invalid start and end time." },
        { 2, 1, "The selected time period interval is too small." },
        { 60, 0, "No cameras selected!" },
    };
    for (const auto& r : refusals) {
        vyra::MessageBox::ClearShownTexts();
        for (int row = 0; row < int(dlg->NameView()->Rows().size()); ++row)
            dlg->NameView()->SetRowChecked(row, row < r.ticks);
        dlg->SetPickers(ten, ten + r.seconds);
        vyrasim::SimControl::ClearCallLog();
        dlg->OnBnClickedOk();
        EXPECT_EQ(vyra::MessageBox::ShownTexts(), QStringList { QString::fromLatin1(r.message) });
        EXPECT_EQ(Count("SetTimeStamp"), 0);
    }

    dlg->NameView()->SetRowChecked(0, true);
    dlg->NameView()->SetRowChecked(1, true);
    dlg->SetPickers(ten, ten + 3);
    vyra::MessageBox::ClearShownTexts();
    vyrasim::SimControl::ClearCallLog();
    dlg->OnBnClickedOk();
    EXPECT_TRUE(vyra::MessageBox::ShownTexts().isEmpty())
        << vyra::MessageBox::ShownTexts().join('|').toStdString();
    // 10:00:00 on the NVR's clock is 10:00:00 UTC - 8 hours; the second family asks twice.
    int stamps = 0;
    for (const auto& c : vyrasim::SimControl::CallLog()) {
        if (c.name != "SetTimeStamp")
            continue;
        ++stamps;
        ASSERT_GE(c.args.size(), 6u);
        EXPECT_EQ(c.args[4], std::to_string(ten - 28800));
        EXPECT_EQ(c.args[5], std::to_string(ten - 28800 + 3));
    }
    EXPECT_EQ(stamps, 4);
    EXPECT_EQ(Count("Play"), 1);
    EXPECT_EQ(host.layoutFor, 2);
    EXPECT_EQ(host.shown.size(), 2);
    EXPECT_EQ(g_nPlayState.load(), 1);
    EXPECT_FALSE(dlg->isVisible());
}

// OK's change of layout waits with events running; a change of user there lets the playback
// device go, a close of the frame the dialog. What follows shows no channel and reads neither.
TEST_F(TimeSearchTest, PlaybackDeviceOrDialogGoneInTheLayoutsWaitShowsNothing)
{
    for (const bool dialogGoes : { false, true }) {
        SCOPED_TRACE(dialogGoes ? "the dialog goes" : "the playback device goes");
        if (!dlg)
            dlg = std::make_unique<CTimeSearchDlg>(&host);
        OpenAndShow();
        const int64_t ten = ShowYesterday() + 10 * 3600;
        dlg->NameView()->SetRowChecked(0, true);
        dlg->SetPickers(ten, ten + 60);
        host.shown.clear();
        host.layoutFor = 0;
        host.onLayout = [&] {
            if (dialogGoes)
                dlg.reset();
            else
                host.devices.RemoveDevice(dlg->GetPlaybackDeviceID());
        };
        CTimeSearchDlg* const shown = dlg.get();
        shown->findChild<QPushButton*>(QStringLiteral("1"))->click();
        host.onLayout = nullptr;
        EXPECT_EQ(host.layoutFor, 1);
        EXPECT_TRUE(host.shown.isEmpty()) << host.shown.join(' ').toStdString();
        EXPECT_EQ(dlg == nullptr, dialogGoes);
        if (!dialogGoes)
            EXPECT_EQ(g_nPlayState.load(), 0); // nothing plays
        g_nPlayState = 0;
    }
}

TEST_F(TimeSearchTest, AnotherDayOfTheMonthAsksOnlyForTheDay)
{
    OpenAndShow();
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const QDate other = today.addDays(today.day() == 1 ? 1 : -1);
    vyrasim::SimControl::ClearCallLog();
    dlg->Picker()->SetDate(other.year(), other.month(), other.day());
    dlg->OnCalendarSelChange();
    EXPECT_EQ(Count("GetMonthRecordInfo"), 0);
    EXPECT_EQ(Count("GetRecordInfo"), 1);
    dlg->OnCalendarSelChange(); // the same day again: nothing
    EXPECT_EQ(Count("GetRecordInfo"), 1);
}

TEST_F(TimeSearchTest, PreviewOnAHoveredSpanOnlyWhileNothingPlays)
{
    OpenAndShow();
    CBarList* bars = dlg->BarView();
    const BAR_SEGMENT& row = bars->Rows()[0];
    const BAR_SEGMENT* span = nullptr;
    for (const BAR_SEGMENT& s : bars->Spans())
        if (s.siteName == row.siteName && s.type == 0 && s.endHour - s.startHour > 0.1f)
            span = &s;
    ASSERT_TRUE(span);
    // The middle of the span, scrolled into view, at the point of the viewport that shows it
    // (the names column and the scroll offset lie before the hours).
    const float hour = (span->startHour + span->endHour) / 2;
    QScrollBar* scroll = bars->horizontalScrollBar();
    scroll->setValue(int((hour - 1) * float(bars->GetHourWidth())) - bars->viewport()->width() / 2);
    const int y = CBarList::kHeaderHeight + 4 * (bars->GetRowHeight() / 5);
    int x = 0;
    while (x < bars->viewport()->width() && bars->HourAtPoint(x, y) < hour)
        ++x;
    const QPoint pos(x, y);
    ASSERT_TRUE(bars->viewport()->rect().contains(pos)) << hour;
    // The move goes to the list itself. A move of the shared cursor would reach whatever
    // window an earlier test left at that spot, or nothing when the cursor is there already.
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(bars->viewport()->mapToGlobal(pos)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bars->viewport(), &move);
    ASSERT_TRUE(bars->IsHoverOnSpan());
    g_nPlayState = 1;
    dlg->UpdatePreview(pos);
    EXPECT_FALSE(dlg->Preview());
    g_nPlayState = 0;
    dlg->UpdatePreview(pos);
    ASSERT_TRUE(dlg->Preview());
    EXPECT_TRUE(dlg->Preview()->isVisible());
    EXPECT_EQ(dlg->Preview()->SiteText(), row.siteName);
    // The label shows the NVR's wall clock: the hovered time less the offset.
    const QString expected = QDateTime::fromSecsSinceEpoch(bars->GetHoverTime() + 28800, Qt::UTC)
                                 .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    EXPECT_EQ(dlg->Preview()->TimeText(), expected);
    // For the record: two cameras ticked and a selected period.
    dlg->NameView()->SetRowChecked(0, true);
    dlg->NameView()->SetRowChecked(1, true);
    dlg->SetPickers(Today() + 8 * 3600, Today() + 11 * 3600 + 1800);
    dlg->grab().save(vyra::test::ShotsDir() + QStringLiteral("/time-search.png"));
    dlg->Preview()->grab().save(
        vyra::test::ShotsDir() + QStringLiteral("/time-search-preview.png"));
    dlg->Preview()->HideIfCursorInside(QPoint(5, 5));
    EXPECT_FALSE(dlg->Preview()->isVisible());
}

TEST_F(TimeSearchTest, ExportWritesOnlyIntoTheDatedFolder)
{
    OpenAndShow();
    const QString root = vyra::test::MakeTempDir(QStringLiteral("export"));
    CTimeSearchDlg::SetExportFolderChooser([&root](const QString&) { return root; });
    const QString dated
        = root + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const int64_t ten = ShowYesterday() + 10 * 3600;
    dlg->NameView()->SetRowChecked(0, true);
    // 10:30 starts an event inside the normal span: the NVR lists the one file twice.
    dlg->SetPickers(ten + 1800, ten + 1860);

    // No: the recording only, byte for byte, fetched once.
    vyra::MessageBox::SetAutoAnswer(vyra::IDNO);
    vyra::MessageBox::ClearShownTexts();
    const size_t before = vyrasim::ExportRequests(kKey).size();
    dlg->OnExport();
    const std::vector<std::string> requests = vyrasim::ExportRequests(kKey);
    int fetched = 0;
    for (size_t i = before; i < requests.size(); ++i)
        fetched += requests[i].rfind("GET /export/", 0) == 0
            && requests[i].find("/tools/") == std::string::npos;
    EXPECT_EQ(fetched, 1);
    QStringList files = QDir(dated).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(',').toStdString();
    QFile f(dated + QLatin1Char('/') + files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const std::string expected
        = vyrasim::ExportFileBytes(CRecordStore::Shared().RecordPaths[0].toStdString(), 262144);
    EXPECT_EQ(bytes, QByteArray(expected.data(), qsizetype(expected.size())));
    EXPECT_TRUE(vyra::MessageBox::ShownTexts().contains(QStringLiteral("File has been exported")));

    // Yes: the tools come too.
    QDir(dated).removeRecursively();
    vyra::MessageBox::SetAutoAnswer(vyra::IDYES);
    dlg->OnExport();
    files = QDir(dated).entryList(QDir::Files);
    EXPECT_TRUE(files.contains(QStringLiteral("KESTPlayer.exe")));
    EXPECT_TRUE(files.contains(QStringLiteral("KESTCheck.exe")));

    // Hostile paths from the NVR write nothing outside the dated folder and reach no other host.
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    std::string hostile = "<A><REC>";
    for (const char* p : { "/x/..", "/x/.", "/x/", "x", "@evil.example/x", "/x/a\\b", "/x/&#1;y" })
        hostile += std::string("<RECINFO RecPath='") + p + "'/>";
    hostile += "<RECINFO RecPath='//evil.example/x'/><RECINFO RecPath='/x/" + std::string(300, 'a')
        + "'/></REC></A>";
    vyrasim::SetExportAnswer(kKey, hostile);
    vyra::MessageBox::SetAutoAnswer(vyra::IDNO);
    dlg->OnExport();
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { dated.section(QLatin1Char('/'), -1) });
    EXPECT_EQ(QDir(dated).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "x" });
    for (const std::string& r : vyrasim::ExportRequests(kKey))
        EXPECT_TRUE(r == "GET //evil.example/x" || r.rfind("GET /export/", 0) == 0) << r;
    vyrasim::SetExportAnswer(kKey, "");

    // Refusals and a short body leave no file.
    for (auto fault : { vyrasim::ExportFault::NotFound, vyrasim::ExportFault::Unauthorized,
             vyrasim::ExportFault::HalfBody }) {
        QDir(dated).removeRecursively();
        vyrasim::SetExportFault(kKey, fault);
        dlg->OnExport();
        EXPECT_TRUE(QDir(dated).entryList(QDir::Files | QDir::Hidden).isEmpty()) << int(fault);
    }
    vyrasim::SetExportFault(kKey, vyrasim::ExportFault::None);
    CTimeSearchDlg::SetExportFolderChooser({});
}

// Record paths the export refuses as unusable are no success: with none left the operator is
// told the export failed, with some left how many files were not exported.
TEST_F(TimeSearchTest, ExportOfUnusableRecordPathsIsNotReportedAsDone)
{
    OpenAndShow();
    const QString root = vyra::test::MakeTempDir(QStringLiteral("export-unusable"));
    CTimeSearchDlg::SetExportFolderChooser([&root](const QString&) { return root; });
    const QString dated
        = root + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const int64_t ten = ShowYesterday() + 10 * 3600;
    dlg->NameView()->SetRowChecked(0, true);
    dlg->SetPickers(ten + 1800, ten + 1860);
    vyra::MessageBox::SetAutoAnswer(vyra::IDNO);
    const struct {
        const char* name;
        std::string paths;
        QString shown;
        bool done;
        int files;
    } cases[] = {
        { "every path unusable",
            "<RECINFO RecPath='/export/x/..'/><RECINFO RecPath='evil.example/x'/>",
            QStringLiteral("Export failed: the NVR named no usable record path (the path names "
                           "no file)."),
            false, 0 },
        { "one path usable",
            "<RECINFO RecPath='/export/x/..'/><RECINFO RecPath='/export/a.avi'/>"
            "<RECINFO RecPath='evil.example/x'/>",
            QStringLiteral("File has been exported\n2 of 3 files were not exported: the NVR "
                           "named no usable record path for them."),
            true, 1 },
    };
    for (const auto& c : cases) {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        dlg->show();
        vyra::MessageBox::ClearShownTexts();
        vyrasim::SetExportAnswer(kKey, "<A><REC>" + c.paths + "</REC></A>");
        dlg->OnExport();
        EXPECT_EQ(vyra::MessageBox::ShownTexts().join(QLatin1Char('|')).toStdString(),
            c.shown.toStdString())
            << c.name;
        EXPECT_EQ(dlg->isVisible(), !c.done) << c.name;
        EXPECT_EQ(QDir(dated).entryList(QDir::Files).size(), c.files) << c.name;
    }
    vyrasim::SetExportAnswer(kKey, "");
    CTimeSearchDlg::SetExportFolderChooser({});
}

// Answering No to the tools question leaves out the player and the check tool only: a camera
// whose name holds the family's key ("KEST Gate", "ZR Gate", "NVR Gate") is still exported.
TEST_F(TimeSearchTest, ExportWithoutToolsKeepsRecordingsOfCamerasNamedLikeTheTools)
{
    OpenAndShow();
    const QString root = vyra::test::MakeTempDir(QStringLiteral("export-no-tools"));
    CTimeSearchDlg::SetExportFolderChooser([&root](const QString&) { return root; });
    const QString dated
        = root + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const int64_t ten = ShowYesterday() + 10 * 3600;
    dlg->NameView()->SetRowChecked(0, true);
    dlg->SetPickers(ten + 1800, ten + 1860);
    vyra::MessageBox::SetAutoAnswer(vyra::IDNO);
    const struct {
        const char* key;
        const char* player;
        const char* check;
    } cases[] = {
        { "KEST", "KESTPlayer.exe", "KESTCheck.exe" },
        { "ZR", "ZRViewer.exe", "ZRCheck.exe" },
        { "NVR", "NVRPlayer.exe", "NVRCheck.exe" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        dlg->show();
        vyra::MessageBox::ClearShownTexts();
        const std::string gate = std::string(c.key) + "_Gate_1000.avi";
        vyrasim::SetExportAnswer(kKey,
            "<A><REC><RECINFO RecPath='/export/20240203/" + gate
                + "'/><RECINFO RecPath='/export/20240203/Warehouse_1000.avi'/>"
                  "<RECINFO RecPath='/export/tools/"
                + c.player + "'/><RECINFO RecPath='/export/tools/" + c.check + "'/></REC></A>");
        dlg->OnExport();
        QStringList expected { QString::fromStdString(gate), QStringLiteral("Warehouse_1000.avi") };
        expected.sort();
        EXPECT_EQ(QDir(dated).entryList(QDir::Files, QDir::Name), expected);
        EXPECT_EQ(vyra::MessageBox::ShownTexts().join(QLatin1Char('|')),
            QStringLiteral("Do you need download %1 and %2?|File has been exported")
                .arg(QLatin1String(c.player), QLatin1String(c.check)));
    }
    vyrasim::SetExportAnswer(kKey, "");
    CTimeSearchDlg::SetExportFolderChooser({});
}

// The NVR is deleted from the device tree while the busy box of its playback connect pumps:
// nothing plays, the playback device goes, and the gone NVR is not read.
TEST_F(TimeSearchTest, NvrDeletedDuringThePlaybackConnectPlaysNothing)
{
    const int devices = host.devices.GetDeviceCount(true);
    bool deleted = false;
    const int hook = vyra::AddHostileWaitHook([&] {
        if (!deleted) {
            deleted = true;
            host.devices.RemoveDevice(nvrId);
        }
    });
    vyra::SetHostileWaits(true);
    EXPECT_FALSE(dlg->OpenNVRPlayback(nvrId));
    vyra::SetHostileWaits(false);
    vyra::RemoveHostileWaitHook(hook);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(host.devices.GetDeviceCount(true), devices - 1) << "neither the NVR nor its copy";
}

// The NVR's reconnect rebuilds its channel list while the operator picks the NVR for a search
// and while a change of user asks which of its cameras the new user may not see: each walk
// reads a whole list, never one freed under it by the rebuild.
TEST_F(TimeSearchTest, ChannelsRebuiltByAReconnectMeanwhileAreReadWhole)
{
    CDevice* device = nullptr;
    ASSERT_TRUE(host.devices.FindDevice(nvrId, device));
    auto* nvr = dynamic_cast<CNVSInfo*>(device);
    ASSERT_TRUE(nvr && nvr->Connect(-1));
    const CNVSInfo::ChannelSnapshot listed = nvr->Channels();
    ASSERT_GT(listed->size(), 1u);

    // What a reconnect does on its own thread, over and over: the same channels as new
    // objects, published in one step.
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
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(dlg->OpenNVRPlayback(nvrId));
        CDevice* pb = nullptr;
        ASSERT_TRUE(host.devices.FindDevice(dlg->GetPlaybackDeviceID(), pb));
        EXPECT_EQ(static_cast<CNVSInfo*>(pb)->GetChannelCount(), int(listed->size()));
        for (int user = 0; user < 50; ++user)
            dlg->FollowUser();
    }
}

// The dialog goes (as the frame's close deletes it) inside a wait of its own: the busy box's
// pause of a picked day and of OK, the export's question and its download. What follows the
// wait touches nothing of it, and its playback device goes with it.
TEST_F(TimeSearchTest, TheDialogDeletedInItsWaitsIsLeftAlone)
{
    const QDate yesterday = QDateTime::currentDateTimeUtc().date().addDays(-1);
    const auto pickPeriod = [&](CTimeSearchDlg* d) {
        const int64_t ten = QDateTime(yesterday, QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
        d->Picker()->SetDate(yesterday.year(), yesterday.month(), yesterday.day());
        d->OnCalendarSelChange();
        d->NameView()->SetRowChecked(0, true);
        d->SetPickers(ten, ten + 60);
    };
    const QString root = vyra::test::MakeTempDir(QStringLiteral("export-gone"));
    CTimeSearchDlg::SetExportFolderChooser([&root](const QString&) { return root; });
    const struct {
        const char* name;
        int waitsBefore; // waits that end before the one in which the dialog goes
        std::function<void(CTimeSearchDlg*)> act;
    } cases[] = {
        { "its NVR's connect", 0,
            [&](CTimeSearchDlg* d) { EXPECT_FALSE(d->OpenNVRPlayback(nvrId)); } },
        { "a day picked", 0,
            [&](CTimeSearchDlg* d) {
                d->Picker()->SetDate(yesterday.year(), yesterday.month(), yesterday.day());
                emit d->Picker()->DateChanged();
            } },
        { "OK", 0,
            [&](CTimeSearchDlg* d) { d->findChild<QPushButton*>(QStringLiteral("1"))->click(); } },
        // (Export is the button's handler: the button is off without a signed-in account.)
        { "Export, its question", 0, [&](CTimeSearchDlg* d) { d->OnExport(); } },
        { "Export, its download", 1, [&](CTimeSearchDlg* d) { d->OnExport(); } },
    };
    vyra::MessageBox::SetAutoAnswer(vyra::IDNO); // no export tools
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!dlg)
            dlg = std::make_unique<CTimeSearchDlg>(&host);
        const bool connect = std::string_view(c.name) == "its NVR's connect";
        int devices = host.devices.GetDeviceCount(true) + 1;
        if (!connect) {
            OpenAndShow();
            if (std::string_view(c.name) != "a day picked")
                pickPeriod(dlg.get());
            devices = host.devices.GetDeviceCount(true);
        }
        CTimeSearchDlg* const shown = dlg.get();
        int waits = 0;
        const int hook = vyra::AddHostileWaitHook([&] {
            if (waits++ == c.waitsBefore)
                dlg.reset();
        });
        vyra::SetHostileWaits(true);
        c.act(shown);
        vyra::SetHostileWaits(false);
        vyra::RemoveHostileWaitHook(hook);
        EXPECT_FALSE(dlg);
        EXPECT_EQ(host.devices.GetDeviceCount(true), devices - 1) << "the playback device went";
        EXPECT_EQ(g_nPlayState.load(), 0);
    }
    CTimeSearchDlg::SetExportFolderChooser({});
}

// An NVR whose first two channels carry the same name and MAC (two channels of one encoder).
struct TimeSearchTwinsTest : TimeSearchTest {
    void EditWorld(std::string& world) override
    {
        const std::string warehouse
            = "name=\"Warehouse\" ip=\"192.168.2.32\" port=\"80\" mac=\"00:0F:7C:31:00:02\"";
        const size_t at = world.find(warehouse);
        ASSERT_NE(at, std::string::npos);
        world.replace(at, warehouse.size(),
            "name=\"Gate\" ip=\"192.168.2.32\" port=\"80\" mac=\"00:0F:7C:31:00:01\"");
    }
};

// Each twin has a row of its own, and a ticked twin is played and exported as itself.
TEST_F(TimeSearchTwinsTest, ChannelsOfTheSameNameKeepTheirOwnRowsAndRecordings)
{
    OpenAndShow();
    CBarList* names = dlg->NameView();
    int second = -1;
    QStringList rows;
    for (int i = 0; i < int(names->Rows().size()); ++i) {
        rows << names->Rows()[size_t(i)].siteName + QString::number(names->Rows()[size_t(i)].site);
        if (names->Rows()[size_t(i)].site == 2)
            second = i;
    }
    ASSERT_GE(second, 0) << rows.join(' ').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Gate1"))) << rows.join(' ').toStdString();
    // The twin's recordings have a row of their own in the bars too.
    const auto& bars = dlg->BarView()->Rows();
    EXPECT_EQ(
        std::count_if(bars.begin(), bars.end(), [](const BAR_SEGMENT& r) { return r.site <= 2; }),
        2);
    auto sentSites = [] {
        QStringList out;
        for (const auto& c : vyrasim::SimControl::CallLog())
            if (c.name == "SetTimeStamp" && c.args.size() >= 7)
                out << QString::fromStdString(c.args[6]);
        return out;
    };
    const int64_t ten = ShowYesterday() + 10 * 3600;
    for (int row = 0; row < int(names->Rows().size()); ++row)
        names->SetRowChecked(row, row == second);
    dlg->SetPickers(ten + 1800, ten + 1860);

    const QString root = vyra::test::MakeTempDir(QStringLiteral("export"));
    CTimeSearchDlg::SetExportFolderChooser([&root](const QString&) { return root; });
    vyra::MessageBox::SetAutoAnswer(vyra::IDNO);
    vyrasim::SimControl::ClearCallLog();
    dlg->OnExport();
    CTimeSearchDlg::SetExportFolderChooser({});
    ASSERT_FALSE(sentSites().isEmpty());
    for (const QString& site : sentSites())
        EXPECT_EQ(site, QStringLiteral("2")) << "export";

    vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
    vyrasim::SimControl::ClearCallLog();
    dlg->OnBnClickedOk();
    ASSERT_FALSE(sentSites().isEmpty());
    for (const QString& site : sentSites())
        EXPECT_EQ(site, QStringLiteral("2")) << "play";
}
