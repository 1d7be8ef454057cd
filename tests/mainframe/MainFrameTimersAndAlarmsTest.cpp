// The frame's periodic and device-driven work in the real main window on the simulator: timer 9
// and the Playback button, a second-family NVR's finished diagnosis, pausing and resuming the
// shown channels, the advanced event pane's tree following a lost NVR, and an alarmed channel
// blinking in the device tab on the e-map page.
#include "tests/common/ClientFrameFixture.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EmapTreeDlg.h"
#include "events/EventSettingTabDlg.h"
#include "events/EventTaskPanelAdvDlg.h"
#include "platform/core/NetState.h"
#include "platform/core/Waits.h"
#include "platform/core/WallClock.h"

#include <gtest/gtest.h>

#include <QTreeWidgetItem>

#include <mutex>
#include <thread>

using namespace vyra;

namespace {

const QString kMoll = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
const QString kMollLobby = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000001");
const QString kKest = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000002");
const QString kKestGate = QStringLiteral("7b9d2e10-33aa-4c2b-8d22-0b0000000001");
constexpr int kMotion = 13;

class MainFrameTimersAndAlarmsTest : public test::ClientFrameFixture {
protected:
    MainFrameTimersAndAlarmsTest()
        : ClientFrameFixture(QStringLiteral("frame-timers"))
    {
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        SetInternetConnectedProbe({});
    }

    void Start()
    {
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
            (test::DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
        PlaceFixture(QStringLiteral("app/setting_devices.xml"), QStringLiteral("setting.xml"));
        PlaceFixture(
            QStringLiteral("app/ConnectionInfo_devices.xml"), QStringLiteral("ConnectionInfo.xml"));
        StartFrameAndDocument();
        m_frame->resize(1280, 800);
        m_frame->show();
        QApplication::processEvents();
    }

    CSiteInfo* Channel(const QString& nvr, const QString& site) const
    {
        CSiteInfo* channel = nullptr;
        m_doc->GetDeviceManager().FindChannel(nvr + QLatin1Char('/') + site, channel);
        return channel;
    }

    // Trace lines, from whichever thread writes them.
    void CaptureTrace()
    {
        SetTraceSink([this](const QString& line) {
            std::lock_guard lock(m_traceMutex);
            m_trace << line;
        });
    }
    bool TraceHas(const QString& text)
    {
        std::lock_guard lock(m_traceMutex);
        return std::any_of(m_trace.begin(), m_trace.end(),
            [&](const QString& line) { return line.contains(text); });
    }

    std::mutex m_traceMutex;
    QStringList m_trace;
};

} // namespace

TEST_F(MainFrameTimersAndAlarmsTest, PlaybackButtonFollowsTheProgramBeingInstalledAndRemoved)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(m_frame->IsTimerSet(9));
    EXPECT_FALSE(ribbon->State(cmd::kPlayback).enabled) << "no program at start";
    bool present = true;
    SetPlaybackProgramCheck([&present] { return present; });
    ASSERT_TRUE(WaitPumping([&] { return ribbon->State(cmd::kPlayback).enabled; }, 10000));
    present = false;
    ASSERT_TRUE(WaitPumping([&] { return !ribbon->State(cmd::kPlayback).enabled; }, 10000));
}

TEST_F(MainFrameTimersAndAlarmsTest, FinishedDiagnosisIsHandledAndTraced)
{
    Start();
    CaptureTrace();
    // The second family's NVR reports a diagnosis naming one site: it posts 62520.
    ASSERT_GE(vyrasim::SimControl::InjectCallback("127.0.0.1:21000", 5,
                  "<D><NVS><DIAGNOSE SiteID=\"1\" FrameRate=\"25\" BitRate=\"512.5\"/>"
                  "<DIAGNOSETOTAL TotalBitRate=\"1024.25\"/></NVS></D>"),
        1);
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flusher);
    ASSERT_TRUE(
        WaitPumping([&] { return TraceHas(QStringLiteral("diagnosis of ") + kKest); }, 5000));
    EXPECT_TRUE(TraceHas(QStringLiteral("total bit rate 1024.25; site 1: 25 fps, 512.50")));
    // The id has its handler; an unknown device is ignored.
    EXPECT_TRUE(m_frame->OnCommand(cmd::kNvrDiagnosisDone, QStringLiteral("no-such-nvr")));
}

TEST_F(MainFrameTimersAndAlarmsTest, PauseAndResumeTheShownChannelsOfEveryNvr)
{
    Start();
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout3x3));
    m_frame->ShowDeviceInLiveview(nullptr, false);
    CSiteInfo* lobby = Channel(kMoll, kMollLobby);
    CSiteInfo* gate = Channel(kKest, kKestGate);
    ASSERT_TRUE(lobby && gate);
    ASSERT_TRUE(lobby->IsPlaying() && gate->IsPlaying());

    // Without a network connection nothing happens.
    SetInternetConnectedProbe([] { return false; });
    m_frame->PauseResumeDevices(QString(), true);
    EXPECT_TRUE(lobby->IsPlaying());

    SetInternetConnectedProbe([] { return true; });
    m_frame->PauseResumeDevices(QString(), true);
    EXPECT_FALSE(lobby->IsPlaying());
    EXPECT_FALSE(gate->IsPlaying());
    m_frame->PauseResumeDevices(QString(), false);
    EXPECT_TRUE(lobby->IsPlaying());
    EXPECT_TRUE(gate->IsPlaying());
}

TEST_F(MainFrameTimersAndAlarmsTest, AdvancedEventTreeShowsALostNvr)
{
    Start();
    auto* adv = qobject_cast<CEventTaskPanelAdvDlg*>(m_frame->GetPaneDialog(kPaneAdvEvent));
    ASSERT_TRUE(adv);
    CEventSettingTabDlg* page = adv->Page();
    page->FillDeviceTree();
    QTreeWidgetItem* root = page->Tree()->topLevelItem(0);
    ASSERT_TRUE(root && root->childCount() >= 2);
    QTreeWidgetItem* moll = root->child(0);
    QTreeWidgetItem* kest = root->child(1);
    ASSERT_GT(moll->childCount(), 0);
    EXPECT_EQ(CEventSettingTabDlg::ItemImage(moll), CEventSettingTabDlg::kImageNvr);
    EXPECT_EQ(CEventSettingTabDlg::ItemImage(moll->child(0)), CEventSettingTabDlg::kImageCamera);

    vyrasim::SimControl::DropLink("127.0.0.1:1095");
    ASSERT_TRUE(WaitPumping(
        [&] { return CEventSettingTabDlg::ItemImage(moll) == CEventSettingTabDlg::kImageLost; },
        10000));
    EXPECT_EQ(CEventSettingTabDlg::ItemImage(moll->child(0)), CEventSettingTabDlg::kImageLost);
    EXPECT_EQ(CEventSettingTabDlg::ItemImage(kest), CEventSettingTabDlg::kImageNvr2);
}

TEST_F(MainFrameTimersAndAlarmsTest, AlarmedChannelBlinksInTheDeviceTabOnTheMapPage)
{
    Start();
    CDeviceDlg* tab = m_frame->DeviceTab();
    ASSERT_TRUE(tab);
    const QString key = kMoll + QLatin1Char('/') + kMollLobby;
    // Elsewhere than on the e-map page an alarm blinks nothing.
    ASSERT_EQ(tab->GetTreeMode(), 0);
    tab->OnCameraAlarm(key);
    EXPECT_EQ(tab->BlinkCount(), 0u);

    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
    ASSERT_EQ(tab->GetTreeMode(), 2);
    // The map tree reads the same list; here the device tab is the reader.
    if (CEmapTreeDlg* tree = m_frame->EmapTreeDlg())
        tree->KillTimer(1);
    ManualWallClock wall(1765700000000); // an even second
    tab->SetWallClock(&wall);

    // A motion event of the channel goes through the event engine to the trees' list.
    EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", kMotion, 1), 1);
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flusher);
    ASSERT_TRUE(WaitPumping([&] { return tab->BlinkCount() == 1; }, 15000));
    QTreeWidgetItem* item = tab->FindDeviceItem(key);
    ASSERT_TRUE(item);

    // The alarm frame on even seconds, the channel's own icon on odd ones, for ten seconds.
    QList<int> icons;
    for (int s = 0; s <= 10; ++s) {
        tab->StepBlink();
        icons << CDevicePanel::ItemIcon(item);
        wall.Advance(1000);
    }
    const int b = devtree::kIconBlink;
    const int own = devtree::kIconCamera;
    EXPECT_EQ(icons, QList<int>({ b, own, b, own, b, own, b, own, b, own, own }));
    EXPECT_EQ(tab->BlinkCount(), 0u);
    tab->SetWallClock(nullptr);
}
