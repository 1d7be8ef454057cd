// The engine in the real main window: start-up on the simulator's NVRs, an NVR event, and the
// close.
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"

#include "controls/BasicListCtrl.h"
#include "devicemgmt/AdvEventDevicePanel.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "events/AlarmEventList.h"
#include "events/EventConfig.h"
#include "events/EventDispatchThread.h"
#include "events/EventPanelDlg.h"
#include "events/EventSettingTabDlg.h"
#include "events/EventTaskPanelAdvDlg.h"
#include "mainframe/CommandIds.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "playback/InstantPlaybackPopups.h"
#include "sdk/vyrasite/SimControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

using namespace vyra;

namespace {

const QString kMoll = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
const QString kMollStairs = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000002");

class EngineAppTest : public test::ClientFrameFixture {
protected:
    EngineAppTest()
        : ClientFrameFixture(QStringLiteral("events-app"))
    {
    }
    void Place(const QString& fixture, const QString& name)
    {
        PlaceFixture(QStringLiteral("app/") + fixture, name);
    }
};

bool PanelHolds(const QString& key)
{
    CsLock lock(g_alarmedSitesForPanelLock);
    return std::find(g_alarmedSitesForPanel.begin(), g_alarmedSitesForPanel.end(), key)
        != g_alarmedSitesForPanel.end();
}

} // namespace

TEST_F(EngineAppTest, StartUpRunsTheFrameSetupAndAnNvrEventReachesThePanelList)
{
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
        (test::DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
    Place(QStringLiteral("setting_devices.xml"), QStringLiteral("setting.xml"));
    Place(QStringLiteral("ConnectionInfo_devices.xml"), QStringLiteral("ConnectionInfo.xml"));
    StartFrameAndDocument();

    // The frame's set is stored and the dispatch thread runs.
    ASSERT_NE(g_eventDispatchThread, nullptr);
    EXPECT_TRUE(g_eventDispatchThread->IsAlive());
    EXPECT_EQ(g_eventDispatches.size(), 1u);
    EXPECT_EQ(g_eventAlarms.size(), 1u);
    TakeAlarmedSitesForPanel();

    // A motion event of the first NVR's second channel.
    EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", 1, 2), 1);
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flusher);
    CNVSInfo* nvr = nullptr;
    ASSERT_TRUE(FindDocNvr(kMoll, nvr));
    const auto stairs = nvr->FindChannelShared(kMollStairs);
    ASSERT_TRUE(stairs);
    EXPECT_TRUE(stairs->GetAlarm());

    // The producer's next passes carry the channel's key through the dispatch thread to the
    // event panel, which turns it into one row for that channel.
    const QString key = kMoll + QLatin1Char('/') + kMollStairs;
    auto* panel = qobject_cast<CEventPanelDlg*>(m_frame->GetPaneDialog(kPaneEvent));
    ASSERT_NE(panel, nullptr);
    auto rowsOfStairs = [&] {
        int n = 0;
        for (int row = 0; row < panel->List()->RowCount(); ++row)
            n += panel->List()->GetCellText(row, CEventPanelDlg::kCellCameraId) == kMollStairs;
        return n;
    };
    const uint64_t before = g_eventDispatchThread->DispatchedCount();
    ASSERT_TRUE(WaitPumping(
        [&] { return rowsOfStairs() == 1 && g_eventDispatchThread->DispatchedCount() > before; },
        30000));
    EXPECT_FALSE(PanelHolds(key) && rowsOfStairs() == 0);
    panel->resize(900, 220);
    EXPECT_TRUE(panel->grab().save(test::ShotsDir() + QStringLiteral("/event-panel.png")));

    // A click on column 0 posts 32892 with the channel's request: the frame opens the
    // camera's instant-playback pop-up.
    panel->OnListClick(0, 0);
    ASSERT_TRUE(WaitPumping(
        [&] {
            CInstantPlaybackPopups* popups = m_frame->InstantPlaybackPopups();
            return popups && popups->FindOpenForCamera(key);
        },
        15000));
    m_frame->CloseAllInstantPlaybackPopups();

    // Unticking the channel in the advanced event pane stops further rows.
    auto* adv = dynamic_cast<CEventTaskPanelAdvDlg*>(m_frame->GetPaneDialog(kPaneAdvEvent));
    ASSERT_NE(adv, nullptr);
    adv->FillDeviceTree();
    CAdvEventDevicePanel* tree = adv->Page()->Tree();
    QTreeWidgetItem* stairsItem = nullptr;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (auto* info = CAdvEventDevicePanel::ItemInfo(item); info && info->m_strKey == key)
            stairsItem = item;
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    walk(tree->topLevelItem(0));
    ASSERT_NE(stairsItem, nullptr);
    tree->NoteClickStart();
    stairsItem->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(stairs->GetAdvEventCheck());
    EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", 1, 2), 1);
    std::thread flusher2([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flusher2);
    const uint64_t later = g_eventDispatchThread->DispatchedCount();
    ASSERT_TRUE(
        WaitPumping([&] { return g_eventDispatchThread->DispatchedCount() > later + 4; }, 30000));
    PumpMessages(1100); // one more panel pass
    EXPECT_EQ(rowsOfStairs(), 1);

    // Ribbon 316 and 317 close and open panes 402 and 429; the flags follow.
    DockingPaneManager* panes = m_frame->GetPaneManager();
    for (auto [command, pane] :
        { std::pair { cmd::kEventPanel, kPaneEvent }, { cmd::kEventPanelTools, kPaneAdvEvent } }) {
        const bool wasClosed = panes->IsPaneClosed(pane);
        m_frame->OnCommand(command, {});
        EXPECT_EQ(panes->IsPaneClosed(pane), !wasClosed) << command;
        m_frame->OnCommand(command, {});
        EXPECT_EQ(panes->IsPaneClosed(pane), wasClosed) << command;
    }
    m_frame->OnCommand(319, {}); // does nothing

    // Closing the window leaves no thread and no store.
    m_frame->CloseDocumentAndFrame();
    m_frame.reset();
    EXPECT_EQ(g_eventDispatchThread, nullptr);
    EXPECT_EQ(g_eventConfig, nullptr);
    EXPECT_TRUE(g_eventDispatches.empty());
}

TEST_F(EngineAppTest, OnScreenTextBoxesAndPopupOptions)
{
    StartFrameAndDocument();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);

    // No tile clicked yet: the box does not change.
    m_frame->UpdateOsdChecks(true, false, true);
    const bool nameChecked = ribbon->State(cmd::kShowChannelName).checked;
    m_frame->OnCommand(cmd::kShowChannelName, {});
    EXPECT_EQ(ribbon->State(cmd::kShowChannelName).checked, nameChecked);
    m_frame->EnableOsdChecks(false);
    for (int id : { cmd::kShowChannelName, cmd::kShowChannelTime, cmd::kShowRecordingStatus })
        EXPECT_TRUE(!ribbon->State(id).enabled && !ribbon->State(id).checked) << id;

    // The map views' pop-up timers run while any of the three options is on.
    std::vector<bool> timers;
    m_frame->GetMapPopupHooks().setPopupTimers = [&](bool on) { timers.push_back(on); };
    m_frame->OnCommand(cmd::kAutoPopDI, {}); // on
    m_frame->OnCommand(cmd::kAutoPopEvent, {}); // on
    m_frame->OnCommand(cmd::kAutoPopEvent, {}); // off while DI stays on
    EXPECT_EQ(timers, (std::vector<bool> { true, true }));
    EXPECT_TRUE(m_frame->GetAutoPopDIWnd());
    EXPECT_FALSE(m_frame->GetAutoPopEventWnd());
    m_frame->OnCommand(cmd::kAutoPopDI, {}); // off: nothing left on
    EXPECT_EQ(timers, (std::vector<bool> { true, true, false }));
    std::vector<bool> clears;
    m_frame->GetMapPopupHooks().setAutoClearAlarm = [&](bool on) { clears.push_back(on); };
    m_frame->OnCommand(cmd::kAutoRelieveAlarm, {});
    EXPECT_TRUE(m_frame->GetAutoRelieveAlarm());
    EXPECT_EQ(clears, std::vector<bool> { true });
    m_frame->GetMapPopupHooks() = {};
}
