// The device tree's "on map" mark in the real main window: a channel dragged from the tree onto
// the open picture map is the item marked, whatever else the tree has selected, and a
// double-click on it then locates it on the map.
#include "tests/common/ClientFrameFixture.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "emap/EMapManager.h"
#include "emap/EMapPanel.h"
#include "emap/EMapView.h"
#include "emap/EmapTreeDlg.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/maps/MapsController.h"
#include "platform/core/Waits.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace vyra;

namespace {

const QString kMoll = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
const QString kMollLobby = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000001");
const QString kKest = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000002");
const QString kKestGate = QStringLiteral("1"); // the second family numbers its channels
const QString kEntrance = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000003"); // direct

class DeviceTabMapMarkTest : public test::ClientFrameFixture {
protected:
    DeviceTabMapMarkTest()
        : ClientFrameFixture(QStringLiteral("devtab-mapmark"))
    {
    }

    // The simulator's devices and a stored picture map "Plan" (shown at the start) holding only
    // the direct camera.
    void StartWithStoredPlan()
    {
        PlaceAppWorld(PlanWithSites({ kEntrance }));
        StartFrameAndDocument();
        m_frame->resize(1280, 800);
        m_frame->show();
    }

    // A click on the item of the key as the operator's mouse gives it (found anew: a click
    // may wait, and a reconnect meanwhile builds the tree again).
    static void Click(CDeviceDlg* tab, const QString& key, Qt::KeyboardModifiers keys)
    {
        CDevicePanel* tree = tab->Tree();
        QTreeWidgetItem* item = tab->FindDeviceItem(key);
        ASSERT_TRUE(item);
        tree->scrollToItem(item);
        QTest::mouseClick(
            tree->viewport(), Qt::LeftButton, keys, tree->visualItemRect(item).center());
    }
};

TEST_F(DeviceTabMapMarkTest, ChannelDraggedOntoTheMapIsMarkedNotTheFirstSelected)
{
    StartWithStoredPlan();
    ASSERT_EQ(m_frame->Document()->GetEMapManager().GetActiveMapID(), QStringLiteral("plan-1"));
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
    CEMapView* canvas = m_frame->Controllers().maps->EMapCanvas();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(WaitPumping([&] { return canvas->HasPicture(); }, 5000));
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    tab->KillTimer(1); // no alarm blinking changes the icons meanwhile
    const QString lobby = kMoll + QLatin1Char('/') + kMollLobby;
    const QString gate = kKest + QLatin1Char('/') + kKestGate;
    CDevicePanel* tree = tab->Tree();
    // A: the first NVR's lobby, only selected; B: the second NVR's gate, below it, dragged.
    ASSERT_TRUE(WaitPumping(
        [&] { return !tree->DragBlockFor(tab->FindDeviceItem(gate)).isEmpty(); }, 10000));
    QTreeWidgetItem* a = tab->FindDeviceItem(lobby);
    QTreeWidgetItem* b = tab->FindDeviceItem(gate);
    ASSERT_TRUE(a && b);
    const int plainA = CDevicePanel::ItemIcon(a);
    const int plainB = CDevicePanel::ItemIcon(b);
    ASSERT_NE(plainA, int(devtree::kIconOnMap));
    ASSERT_NE(plainB, int(devtree::kIconOnMap));

    // A clicked, then B added with Ctrl: B is the item the drag carries.
    Click(tab, lobby, Qt::NoModifier);
    Click(tab, gate, Qt::ControlModifier);
    ASSERT_EQ(tree->selectedItems().size(), 2);
    ASSERT_EQ(tree->FirstSelectedItem(), tab->FindDeviceItem(lobby));
    ASSERT_EQ(tree->currentItem(), tab->FindDeviceItem(gate));
    const auto key = DragFormats::DecodeDeviceKey(tree->DragBlockFor(tree->currentItem()));
    ASSERT_TRUE(key);
    ASSERT_EQ(*key, gate);
    ASSERT_TRUE(canvas->DropKey(*key, canvas->Geometry().Area().center()));

    // B is marked; A keeps its plain icon and is not on the map.
    a = tab->FindDeviceItem(lobby);
    b = tab->FindDeviceItem(gate);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(CDevicePanel::ItemIcon(b), int(devtree::kIconOnMap));
    EXPECT_TRUE(CDevicePanel::DeviceData(b)->m_bOnMap);
    EXPECT_EQ(CDevicePanel::ItemIcon(a), plainA);
    EXPECT_FALSE(CDevicePanel::DeviceData(a)->m_bOnMap);

    // A double-click on B alone locates it on the map.
    CEmapTreeDlg* mapTree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(mapTree);
    ASSERT_TRUE(mapTree->SiteItem(gate));
    mapTree->Tree()->setCurrentItem(mapTree->SiteItem(kEntrance));
    tree->SelectItem(b);
    tab->OnTreeDoubleClick();
    EXPECT_EQ(mapTree->Tree()->currentItem(), mapTree->SiteItem(gate));
}

} // namespace
