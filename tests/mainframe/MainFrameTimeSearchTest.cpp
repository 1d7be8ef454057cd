// The time search from the real main window's Playback tab to recorded pictures in the cells,
// against the simulator, for both NVR families.
#include "controls/AFCYearSelectWnd.h"
#include "mainframe/MainFrame.h"
#include "mainframe/TimeSearchLaunch.h"

#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/DeviceClock.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "devices/SiteInfo.h"
#include "liveview/CellPane.h"
#include "liveview/LivePump.h"
#include "liveview/LiveviewView.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "playback/timesearch/TimeSearchHost.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/vyrasite.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "tools/vyra-demo-seed/DemoSeed.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <ctime>
#include <functional>
#include <memory>
#include <set>

using namespace vyra;

namespace {

bool HasPicture(const QImage& img)
{
    int coloured = 0;
    for (int y = img.height() / 4; y < img.height() * 3 / 4; y += 4)
        for (int x = 0; x < img.width(); x += 4) {
            const QColor c = img.pixelColor(x, y);
            coloured += (c.red() + c.green() + c.blue() > 60 && c != QColor(255, 0, 0)) ? 1 : 0;
        }
    return coloured > 100;
}

class MainFrameTimeSearchTest : public test::ClientFrameFixture {
protected:
    MainFrameTimeSearchTest()
        : ClientFrameFixture(QStringLiteral("timesearch-e2e"))
    {
    }
    void SetUp() override
    {
        m_oldTz = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        tzset();
        ClientFrameFixture::SetUp();
        // Both NVRs keep UTC+8 (bias -480, no daylight saving).
        std::string world = vyrasim::SimControl::DemoWorldText();
        for (const std::string anchor : { "name=\"VU-RAD Main\"", "name=\"S-NVR East\"" })
            world.replace(world.find(anchor), anchor.size(), anchor + " timezoneBias=\"-480\"");
        std::string error;
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(world, &error)) << error;
        CDeviceClock::Set(&m_clock);
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        StartDemo(QSize(1600, 1000), false);
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        MessageBox::SetAutoAnswer(0);
        g_nPlayState = 0;
        if (m_oldTz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_oldTz);
        tzset();
    }

    QByteArray m_oldTz;
};

} // namespace

TEST_F(MainFrameTimeSearchTest, RibbonEntryToRecordedPicturesInTwoCellsForBothFamilies)
{
    for (const char* nvr : { "S-NVR East", "VU-RAD Main" }) {
        SCOPED_TRACE(nvr);
        CTimeSearchDlg* dlg = OpenTimeSearch(QString::fromLatin1(nvr));
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(dlg->isVisible());
        ASSERT_GE(dlg->NameView()->Rows().size(), 2u);
        dlg->NameView()->SetRowChecked(0, true);
        dlg->NameView()->SetRowChecked(1, true);
        // One minute of the NVR's wall clock, yesterday at 10:30: in the past on every clock
        // whatever the hour of the run.
        const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
        dlg->Picker()->SetDate(day.year(), day.month(), day.day());
        dlg->OnCalendarSelChange();
        ASSERT_GE(dlg->NameView()->Rows().size(), 2u);
        dlg->NameView()->SetRowChecked(0, true);
        dlg->NameView()->SetRowChecked(1, true);
        const int64_t wall = QDateTime(day, QTime(10, 30), Qt::UTC).toSecsSinceEpoch();
        dlg->SetPickers(wall, wall + 60);
        if (std::string(nvr) == "S-NVR East") {
            // A drag over the bar view for the record: the pickers follow it.
            dlg->grab().save(test::ShotsDir() + QStringLiteral("/time-search-e2e.png"));
        }
        vyrasim::SimControl::ClearCallLog();
        dlg->findChild<QPushButton*>(QStringLiteral("1"))->click();
        EXPECT_TRUE(MessageBox::ShownTexts().isEmpty())
            << MessageBox::ShownTexts().join('|').toStdString();
        ASSERT_FALSE(dlg->isVisible());

        std::set<std::string> slotSet;
        int opens = 0;
        for (const auto& c : vyrasim::SimControl::CallLog()) {
            if (c.name == "SetTimeStamp") {
                slotSet.insert(c.args[0]);
                EXPECT_EQ(c.args[4], std::to_string(wall - 28800));
            }
            opens += c.name == "Play";
        }
        EXPECT_EQ(slotSet.size(), 2u);
        EXPECT_EQ(opens, 1);

        // Two cells draw recorded pictures; each channel's time lies in the chosen UTC minute.
        CDevice* pbDevice = nullptr;
        ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(dlg->GetPlaybackDeviceID(), pbDevice));
        auto* pb = dynamic_cast<CNVSInfo*>(pbDevice);
        ASSERT_TRUE(pb);
        const bool pictures = WaitPumping(
            [&] {
                m_frame->Links().LiveGrid().LivePump()->Pass();
                int shown = 0;
                for (CLiveviewView* cell : Cells())
                    shown += HasPicture(cell->grab().toImage()) ? 1 : 0;
                return shown >= 2;
            },
            20000);
        EXPECT_TRUE(pictures);
        int played = 0;
        for (const auto& ch : *pb->Channels()) {
            if (ch->GetNVRChannelNumber() != -1)
                continue;
            ++played;
            VyraSite_Client client;
            client.Object(pb->GetConnectionID());
            const int64_t t = client.CurTimeGet(ch->GetEngineChannel().toUtf8().constData());
            EXPECT_GE(t, wall - 28800);
            EXPECT_LE(t, wall - 28800 + 60);
        }
        EXPECT_EQ(played, 2);
        m_frame->grab().save(test::ShotsDir()
            + QStringLiteral("/time-search-playing-%1.png")
                  .arg(QString::fromLatin1(nvr).replace(QLatin1Char(' '), QLatin1Char('-'))));
        g_nPlayState = 0;
    }
}

TEST_F(MainFrameTimeSearchTest, TilesClearedForPlaybackLeaveTheirDevicesMarkedNotShown)
{
    // The tiles go before playback fills the cells; should the playback show nothing, the
    // device tree must not go on marking their cameras as shown.
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().GetAt(0, &tile) && tile);
    const QString key = tile->GetDeviceID();
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    QTreeWidgetItem* item = tab->FindDeviceItem(key);
    ASSERT_TRUE(item);
    const int shown = CDevicePanel::ItemIcon(item);
    CDevice* device = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(key, device) && device);
    auto* host = dynamic_cast<ITimeSearchHost*>(&m_frame->Links().PlaybackTab());
    ASSERT_TRUE(host);
    host->RemoveAllTiles();
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0);
    item = tab->FindDeviceItem(key);
    ASSERT_TRUE(item);
    const int after = CDevicePanel::ItemIcon(item);
    EXPECT_NE(after, shown);
    tab->UpdateDeviceTreeState(device, false); // what the tree says with no tile left
    EXPECT_EQ(CDevicePanel::ItemIcon(tab->FindDeviceItem(key)), after);
}

// A period dragged for one NVR is not carried to the next: the search reopened for another NVR
// from the ribbon starts over the whole selected day, in the pickers and in the bar view, however
// the first search ended.
TEST_F(MainFrameTimeSearchTest, ReopenedForAnotherNvrStartsOverTheWholeDay)
{
    const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
    const int64_t midnight = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    for (const char* closeWith : { "2", "1" }) { // Cancel, OK
        SCOPED_TRACE(closeWith);
        CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("S-NVR East"));
        ASSERT_TRUE(dlg && dlg->isVisible());
        // Yesterday picked as a click on its day picks it.
        dlg->Picker()->SetDate(day.year(), day.month(), day.day());
        emit dlg->Picker()->DateChanged();
        ASSERT_GE(dlg->NameView()->Rows().size(), 1u);
        dlg->NameView()->SetRowChecked(0, true);

        // The operator drags from 10:00 to 11:00 over the bar view.
        CBarList* bars = dlg->BarView();
        auto xOfHour = [&](float hour) {
            for (int x = 0; x < bars->viewport()->width(); ++x)
                if (bars->HourAtPoint(x, 0) >= hour)
                    return x;
            return -1;
        };
        const int y = CBarList::kHeaderHeight + bars->GetRowHeight() / 2;
        const int from = xOfHour(11.0f), to = xOfHour(12.0f);
        ASSERT_GT(from, 0);
        ASSERT_GT(to, from);
        QTest::mousePress(bars->viewport(), Qt::LeftButton, {}, QPoint(from, y));
        QTest::mouseMove(bars->viewport(), QPoint(to, y));
        QTest::mouseRelease(bars->viewport(), Qt::LeftButton, {}, QPoint(to, y));
        ASSERT_NEAR(double(dlg->PickerWallClock(false)), double(midnight + 10 * 3600), 60.0);
        ASSERT_NEAR(double(dlg->PickerWallClock(true)), double(midnight + 11 * 3600), 60.0);

        dlg->findChild<QPushButton*>(QString::fromLatin1(closeWith))->click();
        ASSERT_FALSE(dlg->isVisible()) << MessageBox::ShownTexts().join('|').toStdString();
        g_nPlayState = 0;

        ASSERT_EQ(OpenTimeSearch(QStringLiteral("VU-RAD Main")), dlg);
        ASSERT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->PickerWallClock(false), midnight);
        EXPECT_EQ(dlg->PickerWallClock(true), midnight + 86399);
        auto* start = dlg->findChild<QDateTimeEdit*>(QStringLiteral("1043"));
        auto* end = dlg->findChild<QDateTimeEdit*>(QStringLiteral("1044"));
        ASSERT_TRUE(start && end);
        EXPECT_EQ(start->time(), QTime(0, 0, 0));
        EXPECT_EQ(end->time(), QTime(23, 59, 59));
        // The bar view's band follows the pickers: the whole day.
        const auto [bandStart, bandEnd] = bars->SelectionBand();
        EXPECT_FLOAT_EQ(bandStart, 1.0f);
        EXPECT_NEAR(bandEnd, 25.0f, 0.001f);
        dlg->OnBnClickedCancel();
    }
}

// The search chosen for another NVR from the ribbon while it is still open shows that NVR's
// cameras and recordings, as it does when it was closed first; OK then plays that NVR's.
TEST_F(MainFrameTimeSearchTest, ChosenForAnotherNvrWhileOpenShowsThatNvr)
{
    const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
    // What each NVR's search shows for yesterday, opened afresh.
    const auto open = [&](const char* nvr) -> CTimeSearchDlg* {
        CTimeSearchDlg* dlg = OpenTimeSearch(QString::fromLatin1(nvr));
        if (!dlg || !dlg->isVisible())
            return nullptr;
        dlg->Picker()->SetDate(day.year(), day.month(), day.day());
        emit dlg->Picker()->DateChanged();
        return dlg;
    };
    // Each row as "name/MAC", each span as "row:start-end", one text per view.
    const auto names = [](const CBarList* view) {
        QStringList out;
        for (const BAR_SEGMENT& row : view->Rows())
            out << row.siteName + QLatin1Char('/') + row.mac;
        return out.join(QLatin1Char('|')).toStdString();
    };
    const auto spans = [](const CBarList* view) {
        QStringList out;
        for (const BAR_SEGMENT& s : view->Spans())
            out << QStringLiteral("%1:%2-%3").arg(s.row).arg(s.startHour).arg(s.endHour);
        return out.join(QLatin1Char('|')).toStdString();
    };
    CTimeSearchDlg* dlg = open("VU-RAD Main");
    ASSERT_TRUE(dlg);
    const std::string mainNames = names(dlg->NameView());
    const std::string mainSpans = spans(dlg->BarView());
    ASSERT_FALSE(mainNames.empty());
    ASSERT_FALSE(mainSpans.empty()) << "yesterday was recorded";
    dlg->OnBnClickedCancel();
    ASSERT_FALSE(dlg->isVisible());

    ASSERT_EQ(open("S-NVR East"), dlg);
    ASSERT_NE(names(dlg->NameView()), mainNames) << "the two NVRs' cameras tell apart";
    // Without closing it: the other NVR from the ribbon.
    ASSERT_EQ(OpenTimeSearch(QStringLiteral("VU-RAD Main")), dlg);
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(names(dlg->NameView()), mainNames);
    EXPECT_EQ(spans(dlg->BarView()), mainSpans);

    // OK plays the shown NVR's first camera.
    dlg->NameView()->SetRowChecked(0, true);
    const int64_t wall = QDateTime(day, QTime(10, 30), Qt::UTC).toSecsSinceEpoch();
    dlg->SetPickers(wall, wall + 60);
    vyrasim::SimControl::ClearCallLog();
    dlg->findChild<QPushButton*>(QStringLiteral("1"))->click();
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty())
        << MessageBox::ShownTexts().join('|').toStdString();
    ASSERT_FALSE(dlg->isVisible());
    // The NVR is told that camera by its name and MAC (one family is told twice).
    std::set<std::string> told;
    for (const auto& c : vyrasim::SimControl::CallLog())
        if (c.name == "SetTimeStamp" && c.args.size() > 2)
            told.insert(c.args[1] + "/" + c.args[2]);
    EXPECT_EQ(told, std::set<std::string> { mainNames.substr(0, mainNames.find('|')) });
    g_nPlayState = 0;
}

// An NVR that cannot be reached is told as "Connecting" and its search is not shown, whether
// the search opens for it first or is re-targeted at it while it shows another NVR: the other
// NVR's cameras are not left on show as if they were this one's, for an OK that plays nothing.
TEST_F(MainFrameTimeSearchTest, UnreachableNvrIsToldAndNotShownWithAnotherNvrsCameras)
{
    const std::string mainKey = "127.0.0.1:1095"; // "VU-RAD Main"
    vyrasim::SimControl::RefuseConnect(mainKey, VYRA_INVALIDURL);
    const QStringList told { QStringLiteral("Connecting") };
    CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("VU-RAD Main"));
    ASSERT_TRUE(dlg);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(MessageBox::ShownTexts(), told);

    MessageBox::ClearShownTexts();
    ASSERT_EQ(OpenTimeSearch(QStringLiteral("S-NVR East")), dlg);
    ASSERT_TRUE(dlg->isVisible());
    const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
    dlg->Picker()->SetDate(day.year(), day.month(), day.day());
    emit dlg->Picker()->DateChanged();
    ASSERT_GE(dlg->NameView()->Rows().size(), 1u);
    const QString eastCamera = dlg->NameView()->Rows().front().siteName;
    dlg->NameView()->SetRowChecked(0, true);
    ASSERT_TRUE(MessageBox::ShownTexts().isEmpty())
        << MessageBox::ShownTexts().join('|').toStdString();

    // Re-targeted while open.
    ASSERT_EQ(OpenTimeSearch(QStringLiteral("VU-RAD Main")), dlg);
    EXPECT_EQ(MessageBox::ShownTexts(), told);
    EXPECT_FALSE(dlg->isVisible()) << "still showing S-NVR East's cameras";
    EXPECT_TRUE(dlg->GetPlaybackDeviceID().isEmpty());

    // Reachable again: the search shows the NVR's own cameras.
    vyrasim::SimControl::RefuseConnect(mainKey, 0);
    MessageBox::ClearShownTexts();
    ASSERT_EQ(OpenTimeSearch(QStringLiteral("VU-RAD Main")), dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty())
        << MessageBox::ShownTexts().join('|').toStdString();
    dlg->Picker()->SetDate(day.year(), day.month(), day.day());
    emit dlg->Picker()->DateChanged();
    ASSERT_GE(dlg->NameView()->Rows().size(), 1u);
    for (const BAR_SEGMENT& row : dlg->NameView()->Rows())
        EXPECT_NE(row.siteName, eastCamera);
    dlg->OnBnClickedCancel();
}

// The Playback page's tree lists the NVR the time search plays from: the Delete key there (the
// page's menu offers no Delete) leaves it to the search, and playback goes on from it.
TEST_F(MainFrameTimeSearchTest, DeleteKeyOnThePlaybackPageKeepsTheSearchsNvr)
{
    CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("S-NVR East"));
    ASSERT_TRUE(dlg && dlg->isVisible());
    const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
    dlg->Picker()->SetDate(day.year(), day.month(), day.day());
    emit dlg->Picker()->DateChanged();
    ASSERT_GE(dlg->NameView()->Rows().size(), 1u);
    dlg->NameView()->SetRowChecked(0, true);
    const int64_t wall = QDateTime(day, QTime(10, 30), Qt::UTC).toSecsSinceEpoch();
    dlg->SetPickers(wall, wall + 60);
    dlg->findChild<QPushButton*>(QStringLiteral("1"))->click();
    ASSERT_FALSE(dlg->isVisible()) << MessageBox::ShownTexts().join('|').toStdString();
    const QString playbackId = dlg->GetPlaybackDeviceID();

    CDeviceDlg* tree = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tree);
    const auto found = tree->Tree()->findItems(
        QStringLiteral("S-NVR East"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    ASSERT_EQ(CDevicePanel::DeviceData(found.first())->m_strKey, playbackId);
    tree->Tree()->SelectItem(found.first());
    MessageBox::ClearShownTexts();
    QTest::keyClick(tree->Tree(), Qt::Key_Delete);
    QTest::qWait(0);
    CDevice* device = nullptr;
    EXPECT_TRUE(m_doc->GetDeviceManager().FindDevice(playbackId, device));
    EXPECT_EQ(dlg->GetPlaybackDeviceID(), playbackId);
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty())
        << MessageBox::ShownTexts().join('|').toStdString();
    g_nPlayState = 0;
}

TEST(TimeSearchLaunch, SearchBrandsAndTheWebPageAddress)
{
    const QString dir = test::MakeTempDir(QStringLiteral("brands")) + QLatin1Char('/');
    EXPECT_EQ(LoadSearchBrands(dir, QStringLiteral("NVR")), QStringList { "Kestrava" });
    EXPECT_EQ(LoadSearchBrands(dir, QStringLiteral("Acme")), QStringList { "Acme" });
    QFile ini(dir + QStringLiteral("Brand.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[SearchBrand]\nBrand1=Brand1\nBrand3=Brand3\n");
    ini.close();
    EXPECT_EQ(LoadSearchBrands(dir, QStringLiteral("Acme")), QStringList { "Brand1" });

    EXPECT_EQ(NvrWebPageUrl(QStringLiteral("10.0.0.5"), QStringLiteral("8080")).toString(),
        QStringLiteral("http://10.0.0.5:8080/"));
    EXPECT_TRUE(NvrWebPageUrl(QStringLiteral("1.2.3.4 --x"), QStringLiteral("80")).isEmpty());
    EXPECT_TRUE(NvrWebPageUrl(QStringLiteral("10.0.0.5"), QStringLiteral("80@evil")).isEmpty());

    // What the device tab and the search dialog hand the frame to open.
    EXPECT_EQ(CheckedWebPageUrl(QStringLiteral("https://10.0.0.5:8443")).toString(),
        QStringLiteral("https://10.0.0.5:8443"));
    for (const char* bad : { "http://10.0.0.5:80@evil", "file:///etc/passwd", "javascript:alert(1)",
             "http://user@10.0.0.5/", "http://1.2.3.4 --x/", "http://10.0.0.5:0/", "" })
        EXPECT_TRUE(CheckedWebPageUrl(QString::fromLatin1(bad)).isEmpty()) << bad;
}

// Letting go of the search's playback device (Cancel, or the search chosen for another NVR)
// waits for its threads with events running. Cancel clicked again, the ribbon's search for an
// NVR or the window's close in that wait meets no device half let go: the search ends as its
// first command says, and no playback device is left listed that the dialog does not hold.
TEST_F(MainFrameTimeSearchTest, PlaybackDeviceLetGoWhileASecondCancelOrSearchRunsInItsWait)
{
    CDeviceManager& devices = m_doc->GetDeviceManager();
    const int listed = devices.GetDeviceCount(true);
    const auto cancel
        = [](CTimeSearchDlg* d) { d->findChild<QPushButton*>(QStringLiteral("2"))->click(); };
    const auto search = [this](const char* nvr) {
        return [this, nvr](CTimeSearchDlg*) { OpenTimeSearch(QString::fromLatin1(nvr)); };
    };
    const struct {
        const char* name;
        std::function<void(CTimeSearchDlg*)> first;
        std::function<void(CTimeSearchDlg*)> inWait;
        bool shownAfter;
    } cases[] = {
        { "Cancel, Cancel again", cancel, cancel, false },
        { "Cancel, another NVR's search", cancel, search("VU-RAD Main"), false },
        { "another NVR's search, Cancel", search("VU-RAD Main"), cancel, true },
        { "another NVR's search, a third's", search("VU-RAD Main"), search("S-NVR East"), true },
        // Last: the frame is gone after it.
        { "Cancel, the window's close", cancel,
            [this](CTimeSearchDlg*) {
                MessageBox::SetAutoAnswer(IDYES);
                EXPECT_TRUE(m_frame->close());
            },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("S-NVR East"));
        ASSERT_TRUE(dlg && dlg->isVisible());
        ASSERT_EQ(devices.GetDeviceCount(true), listed + 1);
        const QPointer<CTimeSearchDlg> shown(dlg);
        // Weak: the test must not keep the device alive for the code under test.
        const std::weak_ptr<CDevice> playback
            = devices.FindDeviceShared(dlg->GetPlaybackDeviceID());
        bool ran = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            bool stopping = false;
            if (const std::shared_ptr<CDevice> device = playback.lock())
                stopping = device->IsKeepAliveStop();
            if (!ran && stopping && shown) {
                ran = true;
                c.inWait(shown);
            }
        });
        c.first(dlg);
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        MessageBox::SetAutoAnswer(IDOK);
        EXPECT_TRUE(ran);
        if (m_frame->IsClosing())
            break;
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->isVisible(), c.shownAfter);
        EXPECT_EQ(shown->GetPlaybackDeviceID().isEmpty(), !c.shownAfter);
        EXPECT_EQ(devices.GetDeviceCount(true), listed + (c.shownAfter ? 1 : 0));
        if (shown->isVisible())
            cancel(shown);
        EXPECT_EQ(devices.GetDeviceCount(true), listed);
    }
    EXPECT_TRUE(m_frame->IsClosing());
}

// Leaving the Playback tab lets go of the time search's playback device, and that waits for its
// threads with events running; the search's Cancel clicked in that wait lets go of the same
// device. Each is let go once, and nothing is used after it went.
TEST_F(MainFrameTimeSearchTest, CancelInsideTheTabChangesLetGoOfThePlaybackDevice)
{
    CDeviceManager& devices = m_doc->GetDeviceManager();
    const int listed = devices.GetDeviceCount(true);
    CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("S-NVR East"));
    ASSERT_TRUE(dlg && dlg->isVisible());
    ASSERT_EQ(devices.GetDeviceCount(true), listed + 1);
    const QPointer<CTimeSearchDlg> shown(dlg);
    const std::weak_ptr<CDevice> playback = devices.FindDeviceShared(dlg->GetPlaybackDeviceID());
    bool ran = false;
    const bool wasHostile = HostileWaits();
    SetHostileWaits(true);
    const int hook = AddHostileWaitHook([&] {
        bool stopping = false;
        if (const std::shared_ptr<CDevice> device = playback.lock())
            stopping = device->IsKeepAliveStop();
        if (!ran && stopping && shown) {
            ran = true;
            shown->findChild<QPushButton*>(QStringLiteral("2"))->click();
        }
    });
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabLiveview));
    RemoveHostileWaitHook(hook);
    SetHostileWaits(wasHostile);
    EXPECT_TRUE(ran) << "no wait in the let-go of the tab change";
    EXPECT_EQ(devices.GetDeviceCount(true), listed);
    EXPECT_TRUE(playback.expired());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isVisible());
}

// A search left open when the Playback tab is left loses its playback device with the tab's
// drivers: it closes as Cancel closes it, rather than staying on show (another day showing the
// old bars, OK playing nothing) when the tab is entered again; the next search works as ever.
TEST_F(MainFrameTimeSearchTest, SearchOpenWhenThePlaybackTabIsLeftClosesWithIt)
{
    CDeviceManager& devices = m_doc->GetDeviceManager();
    const int listed = devices.GetDeviceCount(true);
    for (const int away : { kRibbonTabLiveview, kRibbonTabEmap }) {
        SCOPED_TRACE(away);
        CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("S-NVR East"));
        ASSERT_TRUE(dlg && dlg->isVisible());
        const QPointer<CTimeSearchDlg> shown(dlg);
        ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(away));
        ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabPlayback));
        ASSERT_TRUE(shown);
        EXPECT_FALSE(shown->isVisible()) << "left on show without its playback device";
        EXPECT_TRUE(shown->GetPlaybackDeviceID().isEmpty());
        EXPECT_EQ(devices.GetDeviceCount(true), listed);

        // Searched again: the day's bars and the play come from a live device.
        MessageBox::ClearShownTexts();
        ASSERT_EQ(OpenTimeSearch(QStringLiteral("S-NVR East")), shown.data());
        ASSERT_TRUE(shown->isVisible());
        CDevice* pb = nullptr;
        EXPECT_TRUE(devices.FindDevice(shown->GetPlaybackDeviceID(), pb));
        const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
        shown->Picker()->SetDate(day.year(), day.month(), day.day());
        emit shown->Picker()->DateChanged();
        ASSERT_GE(shown->NameView()->Rows().size(), 1u);
        shown->NameView()->SetRowChecked(0, true);
        const int64_t wall = QDateTime(day, QTime(10, 30), Qt::UTC).toSecsSinceEpoch();
        shown->SetPickers(wall, wall + 60);
        shown->findChild<QPushButton*>(QStringLiteral("1"))->click();
        EXPECT_TRUE(MessageBox::ShownTexts().isEmpty())
            << MessageBox::ShownTexts().join('|').toStdString();
        EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 1);
        g_nPlayState = 0;
    }
}
