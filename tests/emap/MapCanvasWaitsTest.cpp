// The picture map in the real main window against what runs inside its waits: a camera dropped
// on the map while the drop's event set-up waits (a queued NVR report rebuilding the map tree,
// the map deleted, the camera taken off again) is listed once and only where the map still
// holds it, and a canvas the operator has left opens no alarm pop-up while the switch waits.
#include "mainframe/eventpanes/IEvents.h"
#include "tests/common/ClientFrameFixture.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "emap/EMapInfo.h"
#include "emap/EMapManager.h"
#include "emap/EMapPanel.h"
#include "emap/EMapView.h"
#include "emap/EmapTreeDlg.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/maps/MapsController.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <thread>

using namespace vyra;

namespace canvas_waits {

const QString kMoll = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
const QString kLobby = kMoll + QStringLiteral("/4f0c6a52-1d2e-4b7a-9c11-0a0000000001"); // 1
const QString kStairs = kMoll + QStringLiteral("/4f0c6a52-1d2e-4b7a-9c11-0a0000000002"); // 2

class MapCanvasWaitsFixture : public test::ClientFrameFixture {
protected:
    MapCanvasWaitsFixture()
        : ClientFrameFixture(QStringLiteral("emap-waits"))
    {
    }

    // The simulator's devices and a stored picture map "Plan" (plan-1) holding the camera of
    // placedKey, shown on the E-map page.
    void StartOnThePlan(const QString& placedKey)
    {
        PlaceAppWorld(PlanWithSites({ placedKey }));
        StartFrameAndDocument();
        m_frame->resize(1280, 800);
        m_frame->show();
        ASSERT_TRUE(m_frame->findChild<RibbonBar*>()->SelectTab(kRibbonTabEmap));
        ASSERT_TRUE(Canvas());
        ASSERT_TRUE(WaitPumping([this] { return Canvas() && Canvas()->HasPicture(); }, 5000));
        ASSERT_TRUE(Tree());
    }

    CEMapView* Canvas() const { return m_frame->Controllers().maps->EMapCanvas(); }
    CEmapTreeDlg* Tree() const { return m_frame->Controllers().maps->EmapTreeDlg(); }

    // The map tree's items of that camera, wherever they hang.
    int TreeItemsOf(const QString& key) const
    {
        int n = 0;
        for (QTreeWidgetItemIterator it(Tree()->Tree()); *it; ++it) {
            const EMAP_TREE_ITEM* data = CEMapPanel::Data(*it);
            n += data && data->type == 2 && CEMapPanel::SitePart(data->ID) == key;
        }
        return n;
    }

    // Runs `during` once, inside the first wait on the UI thread that `act` leads to.
    static void InsideTheWait(
        const std::function<void()>& during, const std::function<void()>& act,
        const std::function<bool()>& when = [] { return true; })
    {
        bool ran = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (!ran && when()) {
                ran = true;
                during();
            }
        });
        act();
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        EXPECT_TRUE(ran) << "nothing ran in a wait: the case is not shown";
    }
};

// ---------------------------------------------------------------------------------------------
// A drop whose event set-up waits

struct DropCase {
    const char* name;
    // What runs in the wait: 0 the NVR's "modified" report reaches the map tree (it is rebuilt
    // from the maps), 1 the map is deleted from the tree, 2 the new icon is deleted again.
    int during;
    bool stillPlaced;
};

class MapDropWaitTest : public MapCanvasWaitsFixture,
                        public ::testing::WithParamInterface<DropCase> { };

TEST_P(MapDropWaitTest, TheCameraIsListedOnceAndOnlyWhileItsMapHoldsIt)
{
    const DropCase c = GetParam();
    StartOnThePlan(kStairs);
    CVyraClientDoc* doc = m_frame->Document();
    CEMapManager& store = doc->GetEMapManager();
    CDeviceDlg* devices = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(devices);
    // The drag starts from the camera's item in the device tree.
    devices->SelectDeviceItem(kLobby);
    ASSERT_EQ(devices->Tree()->FirstSelectedItem(), devices->FindDeviceItem(kLobby));
    ASSERT_EQ(TreeItemsOf(kLobby), 0);

    const QPoint at = Canvas()->Geometry().Area().center();
    bool dropped = false;
    InsideTheWait(
        [&] {
            if (c.during == 0) {
                // What the queued report runs once the tab is E-map.
                m_frame->Controllers().maps->OnMapDeviceMessage(CDeviceDlg::kDeviceModified, kMoll);
                m_frame->Links().DeviceTab().OnTreeDeviceMessage(
                    CDeviceDlg::kDeviceModified, kMoll);
            } else if (c.during == 1) {
                QTreeWidgetItem* plan = Tree()->SiteItem(kStairs)->parent();
                Tree()->Tree()->SetTarget(plan);
                MessageBox::SetAutoAnswer(IDOK); // "Delete Map" asks first
                Tree()->Tree()->OnCommand(32792);
                MessageBox::SetAutoAnswer(0);
            } else {
                Canvas()->SelectItem(kLobby);
                Canvas()->DeleteKey();
            }
        },
        [&] { dropped = Canvas()->DropKey(kLobby, at); });
    EXPECT_TRUE(dropped);

    EXPECT_EQ(store.IsSiteOnEMap(kLobby), c.stillPlaced);
    EXPECT_EQ(TreeItemsOf(kLobby), c.stillPlaced ? 1 : 0);
    QTreeWidgetItem* item = devices->FindDeviceItem(kLobby);
    ASSERT_TRUE(item && CDevicePanel::DeviceData(item));
    EXPECT_EQ(CDevicePanel::DeviceData(item)->m_bOnMap, c.stillPlaced);
    if (!c.stillPlaced)
        return;
    // Deleted from the map, the camera leaves the tree altogether.
    ASSERT_TRUE(Canvas());
    Canvas()->SelectItem(kLobby);
    Canvas()->DeleteKey();
    EXPECT_FALSE(store.IsSiteOnEMap(kLobby));
    EXPECT_EQ(TreeItemsOf(kLobby), 0);
    EXPECT_FALSE(Tree()->SiteItem(kLobby));
}

INSTANTIATE_TEST_SUITE_P(MapCanvasWaitsTest, MapDropWaitTest,
    ::testing::Values(DropCase { "TreeRebuilt", 0, true }, DropCase { "MapDeleted", 1, false },
        DropCase { "IconDeleted", 2, false }),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Leaving the map page

class MapCanvasWaitsTest : public MapCanvasWaitsFixture { };

TEST_F(MapCanvasWaitsTest, AnAlarmQueuedWhenTheOperatorGoesToLiveviewOpensNoPopup)
{
    StartOnThePlan(kLobby);
    QPointer<CEMapView> canvas = Canvas();
    m_frame->Links().Events().SetAutoPopEventWnd(true);
    // The motion event of the placed channel is queued for the canvas's pop-up timer.
    canvas->KillTimer(0);
    EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", 1, 1), 1);
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flusher);
    std::shared_ptr<CSiteInfo> lobby
        = m_frame->Document()->GetDeviceManager().FindChannelShared(kLobby);
    ASSERT_TRUE(lobby);
    ASSERT_TRUE(WaitPumping(
        [&] { return canvas->PendingAlarmPopups() >= 1 && lobby->GetEventMark(); }, 30000));

    // Liveview chosen: its view change waits while the hidden streams stop, the canvas still
    // there; its pop-up timer fires in that wait.
    int opened = -1;
    InsideTheWait(
        [&] {
            canvas->OnTimer(0);
            opened = canvas->PopupCount();
        },
        [&] { ASSERT_TRUE(m_frame->findChild<RibbonBar*>()->SelectTab(kRibbonTabLiveview)); },
        [&] { return canvas && m_frame->CurrentTab() == kRibbonTabLiveview; });
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(WaitPumping([&] { return !canvas; }, 5000)) << "the canvas outlived the switch";
}


// While a tab change runs, no pop-up of the map binds a tile or starts its camera: the change
// is stopping the shown streams or setting up the map's cameras meanwhile. The pop-up closes
// again at once.
struct TabChangePopupCase {
    const char* name;
    int tab; // the tab chosen
    bool alarm; // an alarm's pop-up, else the operator's double-click on the icon
};

class MapPopupInTabChangeTest : public MapCanvasWaitsFixture,
                                public ::testing::WithParamInterface<TabChangePopupCase> { };

TEST_P(MapPopupInTabChangeTest, NoPopupPlaysWhileTheChangeRuns)
{
    const TabChangePopupCase c = GetParam();
    StartOnThePlan(kLobby);
    RibbonBar* ribbon = m_frame->findChild<RibbonBar*>();
    m_frame->Links().Events().SetAutoPopEventWnd(true);
    if (c.tab == kRibbonTabEmap)
        ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    CVyraClientDoc* doc = m_frame->Document();
    std::shared_ptr<CSiteInfo> lobby = doc->GetDeviceManager().FindChannelShared(kLobby);
    ASSERT_TRUE(lobby);
    ASSERT_FALSE(lobby->IsPlaying());

    QPointer<CEMapView> canvas;
    int emapWaits = 0;
    bool shown = false;
    bool bound = false;
    bool playing = false;
    InsideTheWait(
        [&] {
            canvas = Canvas();
            if (c.alarm) {
                // The camera's motion event reaches the canvas; its pop-up timer fires.
                canvas->KillTimer(0);
                EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", 1, 1), 1);
                std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
                WaitForThread(flusher);
                ASSERT_TRUE(WaitPumping(
                    [&] {
                        return canvas && canvas->PendingAlarmPopups() >= 1
                            && lobby->GetEventMark();
                    },
                    30000));
                canvas->OnTimer(0);
            } else {
                for (const CEMapItem& item : canvas->Items())
                    if (item.ID == kLobby)
                        canvas->DoubleClick(
                            canvas->Geometry().IconRect(item.X, item.Y, 0, 0).topLeft());
            }
            shown = canvas && canvas->PopupCount() > 0;
            bound = doc->GetViewerManager().HasDevice(kLobby);
            playing = lobby->IsPlaying();
        },
        [&] { ASSERT_TRUE(ribbon->SelectTab(c.tab)); },
        [&] {
            // Entering E-map: once its cameras are in the event dispatch (its first wait
            // reloads it).
            return Canvas() && m_frame->IsTabChanging()
                && (c.tab != kRibbonTabEmap || ++emapWaits > 1);
        });
    EXPECT_FALSE(shown);
    EXPECT_FALSE(bound);
    EXPECT_FALSE(playing);
    EXPECT_EQ(m_frame->CurrentTab(), c.tab);
}

INSTANTIATE_TEST_SUITE_P(MapCanvasWaitsTest, MapPopupInTabChangeTest,
    ::testing::Values(TabChangePopupCase { "AlarmWhileEMapIsEntered", kRibbonTabEmap, true },
        TabChangePopupCase { "DoubleClickWhileLiveviewIsEntered", kRibbonTabLiveview, false }),
    [](const ::testing::TestParamInfo<TabChangePopupCase>& info) {
        return std::string(info.param.name);
    });

} // namespace canvas_waits
