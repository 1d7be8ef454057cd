// The frame's wiring to the other parts, in the real main window on the simulator: the
// live-view tour parked while another tab is in front (the map stays, nothing starts) and
// resumed when Liveview comes back, the sequence layouts' NVR copies following a lost NVR, the
// cells of an NVR released, timer 9 and the Playback button, a second-family NVR's finished
// diagnosis, pausing and resuming the shown channels, the advanced event pane's tree following
// a lost NVR, and an alarmed channel blinking in the device tab on the e-map page.
#include "tests/common/ClientFrameFixture.h"

#include "mainframe/FrameControllers.h"
#include "mainframe/layouts/SequenceController.h"
#include "tests/common/AppWorldIds.h"

#include "controls/BasicListCtrl.h"
#include "devicemgmt/AdvEventDevicePanel.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devicemgmt/ModifyNVRDlg.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapView.h"
#include "emap/EmapTreeDlg.h"
#include "events/AlarmEventList.h"
#include "events/EventPanelDlg.h"
#include "events/EventSettingTabDlg.h"
#include "events/EventTaskPanelAdvDlg.h"
#include "liveview/CellGrid.h"
#include "liveview/LayoutCells.h"
#include "liveview/LayoutContent.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/maps/MapsController.h"
#include "platform/core/NetState.h"
#include "platform/core/Waits.h"
#include "platform/core/WallClock.h"
#include "platform/ui/RibbonBar.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTreeWidgetItem>

#include <algorithm>
#include <mutex>
#include <thread>

using namespace vyra;
using namespace vyra::test::appworld;

namespace {

constexpr int kMotion = 13;

class MainFrameWiringTest : public test::ClientFrameFixture {
protected:
    MainFrameWiringTest()
        : ClientFrameFixture(QStringLiteral("frame-wiring"))
    {
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        SetInternetConnectedProbe({});
    }
    // extraDevices: world elements added to the fixture's world.
    // unreachable: the key of a device of the world that cannot be reached at the start.
    void Start(const QByteArray& extraDevices = {}, const char* unreachable = nullptr)
    {
        QByteArray world
            = test::ReadFileBytes(test::DataDir() + QStringLiteral("/app/devices_world.xml"));
        world.replace("</VyraSimWorld>", extraDevices + "</VyraSimWorld>");
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(world.toStdString()));
        if (unreachable)
            vyrasim::SimControl::DropLink(unreachable);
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

    // A group of two 2 x 2 layouts: A shows the maker's NVR's lobby, B the second NVR's gate.
    CSeqGroupInfo* AddGroup()
    {
        QString guid;
        CSeqGroupInfo* group = m_doc->GetSeqManager().AddGroup(guid);
        CLayoutCells cells;
        cells.MakeGrid(2);
        for (CSiteInfo* camera : { Channel(kMoll, kMollLobby), Channel(kKest, kKestGate) }) {
            CSeqLayoutInfo* layout = group->AddLayout(guid);
            layout->SetTime(5);
            layout->GetContent()->Grid.SetCells(CCellGrid::FromLayoutCells(cells));
            if (camera)
                layout->GetContent()->AddCellDevice(guid, camera->GetFullID(), camera, 0);
        }
        m_frame->Controllers().sequences->FillSequenceCombos();
        return group;
    }

    // Waits until timer 0 has run n more passes (each ends with the tour's check).
    void WaitTimerPasses(int n)
    {
        CLivePump* pump = m_frame->Links().LiveGrid().LivePump();
        ASSERT_TRUE(pump);
        const auto count = [pump] { return pump->Stats().passes + pump->Stats().skippedPasses; };
        const long long until = count() + n;
        ASSERT_TRUE(WaitPumping([&] { return count() >= until; }, 10000));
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

// The NVR copy of the sequence layout's first device record of that NVR.
CNVSInfo* NvrCopy(const CSeqLayoutInfo& layout, const QString& nvrId)
{
    for (const auto& record : layout.GetContent()->Devices)
        if (record && record->GetType() == CDevice::TypeNVR && record->GetID() == nvrId)
            return static_cast<CNVSInfo*>(record.get());
    return nullptr;
}

} // namespace

TEST_F(MainFrameWiringTest, TourParksOnTheMapTabAndGoesOnWhenLiveviewComesBack)
{
    Start();
    const CSeqGroupInfo& group = *AddGroup();
    const QString a = group.Layouts()[0]->GetGUID();
    const QString b = group.Layouts()[1]->GetGUID();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ManualClock clock(1000000);
    m_frame->Controllers().sequences->Tour().SetClock(clock);
    ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    ASSERT_TRUE(m_frame->Controllers().sequences->m_bSequenceRunning);
    EXPECT_EQ(m_frame->Controllers().sequences->Tour().ShownLayoutGUID(), a);

    // The E-map tab: the tour is parked, the canvas shows.
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    EXPECT_FALSE(m_frame->Controllers().sequences->m_bSequenceRunning);
    EXPECT_TRUE(m_frame->Controllers().sequences->IsSequenceParked());
    ASSERT_TRUE(m_frame->Controllers().maps->EMapCanvas());
    QWidget* map = m_frame->CurrentView();
    vyrasim::SimCallWatch plays({ "Play" });
    // Two dwells pass and timer 0 checks the tour on each of its passes.
    clock.Advance(6000);
    WaitTimerPasses(3);
    clock.Advance(6000);
    WaitTimerPasses(3);
    EXPECT_EQ(m_frame->CurrentView(), map) << "the map stays";
    EXPECT_EQ(m_frame->Controllers().sequences->Tour().ShownLayoutGUID(), a);
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0);
    EXPECT_EQ(plays.Count(), 0) << "no stream starts";

    // Back on Liveview the tour goes on from the group's first layout, then steps to B.
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    EXPECT_TRUE(m_frame->Controllers().sequences->m_bSequenceRunning);
    EXPECT_FALSE(m_frame->Controllers().sequences->IsSequenceParked());
    EXPECT_TRUE(m_frame->Controllers().sequences->IsSequenceChecked());
    EXPECT_EQ(m_frame->Controllers().sequences->Tour().ShownLayoutGUID(), a);
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 4);
    EXPECT_FALSE(ribbon->State(cmd::kLayout2x2).enabled) << "the tour keeps the grids locked";
    clock.Advance(6000);
    ASSERT_TRUE(WaitPumping(
        [&] { return m_frame->Controllers().sequences->Tour().ShownLayoutGUID() == b; }, 5000));

    // Stopped on Liveview, it does not come back after another visit to the map.
    ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    EXPECT_FALSE(m_frame->Controllers().sequences->IsSequenceParked());
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    EXPECT_FALSE(m_frame->Controllers().sequences->m_bSequenceRunning);
    EXPECT_TRUE(ribbon->State(cmd::kLayout2x2).enabled);
}

TEST_F(MainFrameWiringTest, LayoutCopiesOfAnNvrFollowItsConnection)
{
    Start();
    CSeqGroupInfo* group = AddGroup();
    CSeqLayoutInfo& layoutA = *group->Layouts()[0];
    // A third record names an NVR that is no longer in the device list.
    auto gone = CLayoutContent::CreateDeviceCopy(
        2, QStringLiteral("MollNVRLV"), QStringLiteral("gone-nvr"));
    ASSERT_TRUE(gone);
    layoutA.GetContent()->Devices.push_back(gone);

    m_doc->RefreshSequenceDeviceStates();
    CNVSInfo* moll = NvrCopy(layoutA, kMoll);
    CNVSInfo* kest = NvrCopy(*group->Layouts()[1], kKest);
    ASSERT_TRUE(moll && kest);
    ASSERT_FALSE(moll->Channels()->empty());
    EXPECT_FALSE(moll->IsConnectionLost());
    EXPECT_GE(moll->GetConnectionID(), 0);
    EXPECT_FALSE(moll->Channels()->front()->IsConnectionLost());
    EXPECT_TRUE(gone->IsConnectionLost());

    // The maker's NVR loses its link: its copies and their channels show lost, the other
    // NVR's copy does not.
    vyrasim::SimControl::DropLink(kMollHost);
    ASSERT_TRUE(WaitPumping([&] { return moll->IsConnectionLost(); }, 10000));
    EXPECT_TRUE(moll->Channels()->front()->IsConnectionLost());
    EXPECT_FALSE(kest->IsConnectionLost());
    EXPECT_FALSE(kest->Channels()->front()->IsConnectionLost());
}

TEST_F(MainFrameWiringTest, CellsOfAnNvrAreReleasedAndOthersKeepTheirTiles)
{
    // The stairs channel runs on a connection of its own: its camera answers.
    Start("<Camera host='192.168.5.12' port='80' plugin='8' name='Stairs' user='admin' "
          "password='admin'><Stream width='640' height='360' codec='JPEG'/></Camera>");
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout3x3));
    m_frame->Links().Selection().ShowDeviceInLiveview(nullptr, false);
    CViewerManager& viewers = m_doc->GetViewerManager();
    auto shown = [&](const QString& key) {
        QList<CViewerInfo*> tiles;
        return viewers.GetViewersOfDevice(key, tiles) && !tiles.isEmpty();
    };
    const QString lobby = kMoll + QLatin1Char('/') + kMollLobby;
    const QString stairs = kMoll + QLatin1Char('/') + kMollStairs;
    const QString gate = kKest + QLatin1Char('/') + kKestGate;
    ASSERT_TRUE(shown(lobby) && shown(stairs) && shown(gate) && shown(kEntrance));
    const int count = viewers.GetCount();

    // Nothing for an ID that names no NVR, for a camera's ID, or when not asked for present.
    m_doc->RefreshLiveViewsOfNvr(QStringLiteral("no-such-nvr"), true);
    m_doc->RefreshLiveViewsOfNvr(kEntrance, true);
    m_doc->RefreshLiveViewsOfNvr(kMoll, false);
    EXPECT_EQ(viewers.GetCount(), count);

    m_doc->RefreshLiveViewsOfNvr(kMoll, true);
    EXPECT_FALSE(shown(lobby));
    EXPECT_FALSE(shown(stairs));
    EXPECT_TRUE(shown(gate)) << "the other NVR keeps its cells";
    EXPECT_TRUE(shown(kEntrance));
    EXPECT_EQ(viewers.GetCount(), count - 2);
}

TEST_F(MainFrameWiringTest, PlaybackButtonFollowsTheProgramBeingInstalledAndRemoved)
{
    SignInBuiltInAdministrator(); // holds the playback right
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

TEST_F(MainFrameWiringTest, FinishedDiagnosisIsHandledAndTraced)
{
    Start();
    CaptureTrace();
    // The second family's NVR reports a diagnosis naming one site: it posts 62520.
    ASSERT_GE(vyrasim::SimControl::InjectCallback(kKestHost, 5,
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

TEST_F(MainFrameWiringTest, PauseAndResumeTheShownChannelsOfEveryNvr)
{
    Start();
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout3x3));
    m_frame->Links().Selection().ShowDeviceInLiveview(nullptr, false);
    CSiteInfo* lobby = Channel(kMoll, kMollLobby);
    CSiteInfo* gate = Channel(kKest, kKestGate);
    ASSERT_TRUE(lobby && gate);
    ASSERT_TRUE(lobby->IsPlaying() && gate->IsPlaying());

    // Without a network connection nothing happens.
    SetInternetConnectedProbe([] { return false; });
    m_frame->Links().DeviceWorkers().PauseResumeDevices(QString(), true);
    EXPECT_TRUE(lobby->IsPlaying());

    SetInternetConnectedProbe([] { return true; });
    m_frame->Links().DeviceWorkers().PauseResumeDevices(QString(), true);
    EXPECT_FALSE(lobby->IsPlaying());
    EXPECT_FALSE(gate->IsPlaying());
    m_frame->Links().DeviceWorkers().PauseResumeDevices(QString(), false);
    EXPECT_TRUE(lobby->IsPlaying());
    EXPECT_TRUE(gate->IsPlaying());
}

TEST_F(MainFrameWiringTest, AdvancedEventTreeShowsALostNvr)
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

    // The page refills its tree by its own timer whenever the device count moved since its
    // last look, so items are looked up anew once events have run.
    auto nvrItem = [&](int index) -> QTreeWidgetItem* {
        QTreeWidgetItem* top = page->Tree()->topLevelItem(0);
        return top && top->childCount() > index ? top->child(index) : nullptr;
    };
    vyrasim::SimControl::DropLink(kMollHost);
    ASSERT_TRUE(WaitPumping(
        [&] {
            QTreeWidgetItem* nvr = nvrItem(0);
            return nvr && CEventSettingTabDlg::ItemImage(nvr) == CEventSettingTabDlg::kImageLost;
        },
        10000));
    moll = nvrItem(0);
    kest = nvrItem(1);
    ASSERT_TRUE(moll && moll->childCount() > 0 && kest);
    EXPECT_EQ(CEventSettingTabDlg::ItemImage(moll->child(0)), CEventSettingTabDlg::kImageLost);
    EXPECT_EQ(CEventSettingTabDlg::ItemImage(kest), CEventSettingTabDlg::kImageNvr2);
}

TEST_F(MainFrameWiringTest, AlarmedChannelBlinksInTheDeviceTabOnTheMapPage)
{
    Start();
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    // The tab's clock is the test's from the start: a blink its own timer starts during the
    // tab change below counts from the same clock.
    ManualWallClock wall(1765700000000); // an even second
    tab->SetWallClock(&wall);
    const QString key = kMoll + QLatin1Char('/') + kMollLobby;
    // Elsewhere than on the e-map page an alarm blinks nothing.
    ASSERT_EQ(tab->GetTreeMode(), 0);
    tab->OnCameraAlarm(key);
    EXPECT_EQ(tab->BlinkCount(), 0u);

    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
    ASSERT_EQ(tab->GetTreeMode(), 2);
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(tree);

    // Without an event nothing blinks, though every NVR and channel key goes through the event
    // engine each second. The two trees' alarm timers are held until a pass of the keys has
    // reached the map tree's list; then each tree takes its list once.
    const QString gateKey = kKest + QLatin1Char('/') + kKestGate;
    tree->KillTimer(1);
    tab->KillTimer(1);
    const QStringList polled { kMoll, key, kKest, gateKey };
    ASSERT_TRUE(WaitPumping(
        [&] {
            CsLock lock(g_alarmedSitesForTreesLock);
            return std::all_of(polled.begin(), polled.end(), [](const QString& k) {
                return std::find(g_alarmedSitesForTrees.begin(), g_alarmedSitesForTrees.end(), k)
                    != g_alarmedSitesForTrees.end();
            });
        },
        30000));
    tree->OnTimer(1);
    tab->OnTimer(1);
    EXPECT_EQ(tab->BlinkCount(), 0u);
    QTreeWidgetItem* nvrItem = tab->FindDeviceItem(kMoll);
    QTreeWidgetItem* gateItem = tab->FindDeviceItem(gateKey);
    ASSERT_TRUE(nvrItem && gateItem);
    const int nvrIcon = CDevicePanel::ItemIcon(nvrItem);
    const int gateIcon = CDevicePanel::ItemIcon(gateItem);
    tab->StepBlink();
    EXPECT_EQ(CDevicePanel::ItemIcon(nvrItem), nvrIcon);
    EXPECT_EQ(CDevicePanel::ItemIcon(gateItem), gateIcon);
    tree->SetTimer(1, 250);
    tab->SetTimer(1, 500);

    // A motion event of the channel goes through the event engine to the map tree, which takes
    // the event and hands the channel on to the device tab.
    EXPECT_GE(vyrasim::SimControl::InjectEvent(kMollHost, kMotion, 1), 1);
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flusher);
    ASSERT_TRUE(WaitPumping([&] { return tab->BlinkCount() >= 1; }, 30000));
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
    // The other channels and the NVR stayed as they were meanwhile.
    EXPECT_EQ(CDevicePanel::ItemIcon(nvrItem), nvrIcon);
    EXPECT_EQ(CDevicePanel::ItemIcon(gateItem), gateIcon);
    tab->SetWallClock(nullptr);
}

TEST_F(MainFrameWiringTest, EventOfAChannelGainedByModifyReachesTheEventPanel)
{
    // A second NVR of the same maker, at another address, that the listed one is pointed at
    // by Modify.
    const QString gained = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a00000000f1");
    Start(QStringLiteral("<NVR family=\"moll\" host=\"127.0.0.2\" port=\"1095\" name=\"Moll Side\" "
                         "model=\"VU-RAD 16\" mac=\"00:1B:FE:40:00:09\" user=\"admin\" "
                         "password=\"admin\" maxConnections=\"8\"><Channel id=\"%1\" "
                         "name=\"Dock\" ip=\"192.168.5.91\" mac=\"00:1B:FE:41:00:91\"><Stream "
                         "width=\"640\" height=\"360\" codec=\"JPEG\" fps=\"8\"/></Channel></NVR>")
              .arg(gained)
              .toUtf8());
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    auto* panel = qobject_cast<CEventPanelDlg*>(m_frame->GetPaneDialog(kPaneEvent));
    ASSERT_TRUE(tab && panel);
    QTreeWidgetItem* nvr = tab->FindDeviceItem(kMoll);
    ASSERT_TRUE(nvr);
    tab->Tree()->SelectItem(nvr);
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kModifyDevice));
    CModifyNVRDlg* modify = tab->ModifyDialog();
    ASSERT_TRUE(modify && modify->isVisible());
    modify->Edit(CModifyNVRDlg::Address)->setText(QStringLiteral("127.0.0.2"));
    modify->accept();
    ASSERT_TRUE(WaitPumping([&] { return Channel(kMoll, gained) != nullptr; }, 10000));

    const auto rowOfGained = [&] {
        for (int row = 0; row < panel->List()->RowCount(); ++row)
            if (panel->List()->GetCellText(row, CEventPanelDlg::kCellCameraId) == gained)
                return true;
        return false;
    };
    // The channel is listed while the modify's worker still runs; the new set-up reaches the
    // dispatch thread when it ends. Events go on being raised until one arrives (none ever
    // does when the set-up is not handed over).
    bool arrived = false;
    for (int attempt = 0; attempt < 30 && !arrived; ++attempt) {
        EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.2:1095", kMotion, 1), 1);
        std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
        WaitForThread(flusher);
        arrived = WaitPumping(rowOfGained, 500);
    }
    EXPECT_TRUE(arrived);
}

// An NVR unreachable at the start lists no channel, so the copies the event engine works from
// have none of its channels. Once it is reachable the device pane's Reconnect lists them: a
// motion event of one of them then reaches the Event Panel, as after a Modify.
TEST_F(MainFrameWiringTest, EventOfAChannelListedByAReconnectReachesTheEventPanel)
{
    SignInBuiltInAdministrator();
    Start({}, kMollHost);
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    auto* panel = qobject_cast<CEventPanelDlg*>(m_frame->GetPaneDialog(kPaneEvent));
    ASSERT_TRUE(tab && panel);
    CDevice* device = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(kMoll, device));
    auto* nvr = static_cast<CNVSInfo*>(device);
    ASSERT_EQ(nvr->GetChannelCount(), 0);

    vyrasim::SimControl::RestoreLink(kMollHost);
    QTreeWidgetItem* item = tab->FindDeviceItem(kMoll);
    ASSERT_TRUE(item);
    tab->Tree()->SelectItem(item);
    ASSERT_TRUE(m_frame->OnCommand(cmd::kReconnectDevice, {}));
    ASSERT_TRUE(WaitPumping([&] { return Channel(kMoll, kMollLobby) != nullptr; }, 30000));

    const auto rowOfLobby = [&] {
        for (int row = 0; row < panel->List()->RowCount(); ++row)
            if (panel->List()->GetCellText(row, CEventPanelDlg::kCellCameraId) == kMollLobby)
                return true;
        return false;
    };
    // Events go on being raised until one arrives: none ever does while the copies and the
    // dispatch's set-up lack the channel.
    bool arrived = false;
    for (int attempt = 0; attempt < 30 && !arrived; ++attempt) {
        EXPECT_GE(vyrasim::SimControl::InjectEvent(kMollHost, kMotion, 1), 1);
        std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
        WaitForThread(flusher);
        arrived = WaitPumping(rowOfLobby, 500);
    }
    EXPECT_TRUE(arrived);
}
