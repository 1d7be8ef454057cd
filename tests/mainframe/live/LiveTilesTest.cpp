// The live grid's tiles in the real main window on the demo devices, as the operator drives
// them: a double-clicked camera while a smaller grid is shown, the dewarping a tile holds when
// it goes, and the on-screen-text boxes once no tile is selected.
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"

#include "cameractl/PanoramaManager.h"
#include "accounts/AccountDefaults.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LastProfile.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerManager.h"
#include "mainframe/cameracontrol/CameraController.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/DemoOperatorFixture.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

using namespace vyra;

namespace {

class LiveTilesTest : public test::DemoOperatorFixture {
protected:
    LiveTilesTest()
        : DemoOperatorFixture(QStringLiteral("live-tiles"))
    {
    }

    void Start()
    {
        StartOperating(QSize(1280, 800));
        Passes(3);
    }

    // The tree items of the cameras (NVR channels included) that play, in tree order.
    QList<QTreeWidgetItem*> CameraItems() const
    {
        QList<QTreeWidgetItem*> found;
        QList<QTreeWidgetItem*> todo { m_tab->Tree()->topLevelItem(0) };
        while (!todo.isEmpty()) {
            QTreeWidgetItem* item = todo.takeFirst();
            for (int i = 0; i < item->childCount(); ++i)
                todo << item->child(i);
            CDevice* device = nullptr;
            if (CDeviceItemInfo* data = CDevicePanel::DeviceData(item); data
                && m_doc->GetDeviceManager().FindDevice(data->m_strKey, device) && device
                && device->GetType() == CDevice::TypeCamera && !device->IsConnectionLost())
                found << item;
        }
        return found;
    }
    QString KeyOf(QTreeWidgetItem* item) const { return CDevicePanel::DeviceData(item)->m_strKey; }
    QString KeyAt(int cell) const
    {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByCellIndex(cell, &tile) && tile ? tile->GetDeviceID()
                                                                              : QString();
    }
    void DoubleClick(QTreeWidgetItem* item)
    {
        m_tab->Tree()->SelectItem(item);
        m_tab->OnTreeDoubleClick();
    }
    CPanoramaManager& Engines() const
    {
        return *m_frame->Controllers().cameraControl->PanoramaManager();
    }
    // The tile of the cell dewarps (kit 1) and the pump has made its engine.
    void Dewarp(int cell)
    {
        CViewerInfo* tile = nullptr;
        ASSERT_TRUE(m_doc->GetViewerManager().FindByCellIndex(cell, &tile) && tile);
        CViewerDisplaySettings& d = tile->Display();
        d.PanoEnabled = true;
        d.PanoSdkType = 1;
        d.PanoDisplayMode = 2;
        d.PanoCamPos = 1;
        Passes(3);
        ASSERT_TRUE(d.Panorama) << "the pump made the tile's engine";
        ASSERT_EQ(Engines().Count(), 1);
    }
    bool OsdBoxEnabled(int id) const { return m_ribbon->State(id).enabled; }

    QPointer<CLiveviewView> m_clicked;
};

} // namespace

// A user who may not use a camera double-clicks it in the device tree on the Liveview page: it
// is neither placed nor played (the tree shows it, greyed); a camera the user may use still is.
TEST_F(LiveTilesTest, DoubleClickOfACameraTheUserMayNotUsePlacesNothing)
{
    Start();
    const QList<QTreeWidgetItem*> cameras = CameraItems();
    ASSERT_GE(cameras.size(), 2);
    const QString denied = KeyOf(cameras[0]);
    const QString allowed = KeyOf(cameras[1]);
    test::PutPowerUser(QStringLiteral("b"), {}, { denied });
    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    ASSERT_TRUE(m_ribbon->Execute(cmd::kDeleteAllLiveviews));
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    CSiteInfo* camera = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(denied, camera) && camera);
    ASSERT_FALSE(camera->IsPlaying());

    auto doubleClick = [&](const QString& key) {
        QTreeWidgetItem* item = m_tab->FindDeviceItem(key);
        ASSERT_TRUE(item);
        m_tab->Tree()->scrollToItem(item);
        const QPoint at = m_tab->Tree()->visualItemRect(item).center();
        QWidget* viewport = m_tab->Tree()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        Passes(3);
    };
    doubleClick(denied);
    EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(denied));
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0);
    EXPECT_FALSE(camera->IsPlaying());

    doubleClick(allowed);
    EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(allowed)) << "the double-click reaches the grid";
    EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(denied));
    EXPECT_FALSE(camera->IsPlaying());
}

// Logged out, the cameras are those of the account the logout made current: the built guest
// may use none, an account stored under the guest's name uses its own list. A camera the tree
// lets through is placed and plays, as the tree and the tiles' rights say; one the account may
// not use is not placed.
TEST_F(LiveTilesTest, LoggedOutTheCellsFollowTheAccountTheLogoutMadeCurrent)
{
    Start();
    const QList<QTreeWidgetItem*> cameras = CameraItems();
    ASSERT_GE(cameras.size(), 3);
    const QString shown = KeyOf(cameras[0]);
    const QString placed = KeyOf(cameras[1]);
    const QString denied = KeyOf(cameras[2]);
    test::PutPowerUser(CAccountDefaults::GuestUserName(), {}, { denied });
    ASSERT_TRUE(m_ribbon->Execute(cmd::kDeleteAllLiveviews));
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    DoubleClick(m_tab->FindDeviceItem(shown));
    Passes(3);
    ASSERT_EQ(KeyAt(0), shown);
    ASSERT_TRUE(test::TryLogOut(*m_frame));
    Passes(3);

    DoubleClick(m_tab->FindDeviceItem(placed));
    Passes(3);
    ASSERT_EQ(KeyAt(1), placed) << "the stored guest may use it: the tree places it";
    CViewerManager& viewers = m_doc->GetViewerManager();
    for (int cell : { 0, 1 }) {
        CViewerInfo* tile = nullptr;
        ASSERT_TRUE(viewers.FindByCellIndex(cell, &tile) && tile);
        EXPECT_TRUE(tile->IsLiveAllowed()) << "cell " << cell << " is not refused";
    }
    CSiteInfo* camera = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(placed, camera) && camera);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        Passes(1);
        return camera->IsPlaying();
    }));
    DoubleClick(m_tab->FindDeviceItem(denied));
    Passes(3);
    EXPECT_FALSE(viewers.HasDevice(denied));
}

// 2 x 2 with four cameras, then 1 x 1: a fifth camera double-clicked in the tree has no free
// cell to go to; the tiles of the cells past the small grid stay, and come back with the 2 x 2.
TEST_F(LiveTilesTest, DoubleClickWhileTheGridIsSmallerKeepsTheHiddenCellsTiles)
{
    Start();
    ASSERT_TRUE(m_ribbon->Execute(cmd::kDeleteAllLiveviews));
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    const QList<QTreeWidgetItem*> cameras = CameraItems();
    ASSERT_GE(cameras.size(), 5);
    for (int i = 0; i < 4; ++i)
        DoubleClick(cameras[i]);
    QStringList shown;
    for (int cell = 0; cell < 4; ++cell)
        shown << KeyAt(cell);
    ASSERT_EQ(shown,
        QStringList(
            { KeyOf(cameras[0]), KeyOf(cameras[1]), KeyOf(cameras[2]), KeyOf(cameras[3]) }));

    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout1x1));
    DoubleClick(cameras[4]);
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 4);
    EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(KeyOf(cameras[4])));

    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    Passes(2);
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_EQ(KeyAt(cell).toStdString(), shown[cell].toStdString()) << cell;
    // The profile saved with the grid keeps all four.
    CViewerManager saved;
    LastLayoutInfo layout;
    ASSERT_TRUE(
        ReadLastProfileFile(DataPath(QStringLiteral("LastProfileInfo.xml")), saved, layout));
    QStringList savedKeys;
    for (int cell = 0; cell < 4; ++cell) {
        CViewerInfo* tile = nullptr;
        savedKeys << (saved.FindByCellIndex(cell, &tile) ? tile->GetDeviceID() : QString());
    }
    EXPECT_EQ(savedKeys.join(' ').toStdString(), shown.join(' ').toStdString());
}

// A dewarped tile's engine goes with the tile, whichever way the tile goes, and when its
// dewarping is switched off.
TEST_F(LiveTilesTest, DewarpingEngineGoesWithItsTileOrItsDewarping)
{
    Start();
    auto cells = Cells();
    ASSERT_GE(cells.size(), 2u);
    ASSERT_FALSE(KeyAt(0).isEmpty());
    ASSERT_FALSE(KeyAt(1).isEmpty());

    // A camera dropped onto the dewarped tile's cell replaces it.
    Dewarp(1);
    QString other;
    for (QTreeWidgetItem* item : CameraItems())
        if (!m_doc->GetViewerManager().HasDevice(KeyOf(item)))
            other = KeyOf(item);
    ASSERT_FALSE(other.isEmpty());
    ASSERT_TRUE(cells[1]->DropDeviceKey(DragFormats::EncodeDeviceKey(other)));
    ASSERT_EQ(KeyAt(1), other);
    EXPECT_EQ(Engines().Count(), 0) << "dropped onto";

    // Dewarping switched off on the tile: the next picture lets the engine go.
    Dewarp(0);
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByCellIndex(0, &tile));
    tile->Display().PanoEnabled = false;
    Passes(3);
    EXPECT_EQ(Engines().Count(), 0) << "switched off";
    EXPECT_EQ(tile->Display().Panorama, nullptr);

    // "Delete All".
    Dewarp(0);
    ASSERT_TRUE(m_ribbon->Execute(cmd::kDeleteAllLiveviews));
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0);
    EXPECT_EQ(Engines().Count(), 0) << "Delete All";
}

// Once no tile is selected the three on-screen-text boxes are off and unchecked until a cell is
// clicked again: after "Delete All", after a cell's "This Camera", and on the way back to the
// Liveview tab.
TEST_F(LiveTilesTest, OsdBoxesAreOffWhileNoTileIsSelected)
{
    Start();
    const int boxes[] = { cmd::kShowChannelName, cmd::kShowChannelTime, cmd::kShowRecordingStatus };
    // A click on a cell whose camera plays.
    auto clickCell = [&] {
        CLiveviewView* playing = nullptr;
        for (int pass = 0; pass < 100 && !playing; ++pass) {
            Passes(1);
            for (CLiveviewView* cell : Cells()) {
                CViewerInfo* tile = nullptr;
                if (m_doc->GetViewerManager().FindByUUID(cell->GetViewerID(), &tile)
                    && tile->IsStreamConnected())
                    playing = cell;
            }
        }
        ASSERT_TRUE(playing);
        QTest::mouseClick(playing, Qt::LeftButton, {}, QPoint(30, 30));
        ASSERT_TRUE(OsdBoxEnabled(cmd::kShowChannelName)) << "a click enables the boxes";
        m_clicked = playing;
    };
    auto expectOff = [&](const char* after) {
        for (int id : boxes) {
            EXPECT_FALSE(OsdBoxEnabled(id)) << after << " " << id;
            EXPECT_FALSE(m_ribbon->State(id).checked) << after << " " << id;
        }
    };

    clickCell();
    ASSERT_TRUE(m_clicked && m_clicked->OnCellCommand(cellcmd::kDisableThis));
    expectOff("This Camera");

    clickCell();
    ASSERT_TRUE(m_ribbon->SelectTab(kRibbonTabPlayback));
    ASSERT_TRUE(m_ribbon->SelectTab(kRibbonTabLiveview));
    expectOff("back on Liveview");

    clickCell();
    ASSERT_TRUE(m_ribbon->Execute(cmd::kDeleteAllLiveviews));
    expectOff("Delete All");
}

// The 9 x 9 grid has a button of its own; its cells past the 64 the live view shows get no
// camera from the tree.
TEST_F(LiveTilesTest, NineByNineGridFillsNoCellPast64)
{
    Start();
    ASSERT_TRUE(m_ribbon->FindControl(cmd::kLayout9x9));
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout9x9));
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 81);
    // Every cell up to 63 shows something already (a placeholder key without a device).
    CViewerManager& viewers = m_doc->GetViewerManager();
    for (int cell = 0; cell < CLiveviewView::kMaxCells; ++cell)
        if (!viewers.IsCellShowing(cell))
            viewers.AddViewer(cell, Cells()[0], QStringLiteral("filler/%1").arg(cell), 8, 8,
                nullptr, true, 0, QString(), false);
    QString free;
    for (QTreeWidgetItem* item : CameraItems())
        if (!viewers.HasDevice(KeyOf(item)))
            free = KeyOf(item);
    ASSERT_FALSE(free.isEmpty());
    CDevice* camera = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(free, camera));
    m_frame->Links().Selection().ShowDeviceInLiveview(camera, false);
    EXPECT_FALSE(viewers.HasDevice(free));
    EXPECT_EQ(viewers.GetMaxCellIndex(), CLiveviewView::kMaxCells - 1);
}

// A smaller grid on the Video Wall tab drops the tiles past it: their cameras lose the "shown"
// mark in the device tree.
TEST_F(LiveTilesTest, SmallerWallGridUnmarksTheCamerasThatFellOut)
{
    Start();
    ASSERT_TRUE(m_ribbon->SelectTab(kRibbonTabVideoWall));
    // The display-mode buttons rest until a wall is selected; the command is what they send.
    ASSERT_TRUE(m_frame->OnCommand(cmd::kLayout2x2, {}));
    auto cells = Cells();
    ASSERT_EQ(cells.size(), 4u);
    // NVR channels: a camera without an NVR never shows the mark.
    QList<QTreeWidgetItem*> cameras;
    for (QTreeWidgetItem* item : CameraItems()) {
        CDevice* device = nullptr;
        if (m_doc->GetDeviceManager().FindDevice(KeyOf(item), device) && device->GetParent())
            cameras << item;
    }
    ASSERT_GE(cameras.size(), 4);
    CViewerManager& viewers = m_doc->GetViewerManager();
    auto shown = [&](QTreeWidgetItem* item) {
        const int icon = CDevicePanel::ItemIcon(m_tab->FindDeviceItem(KeyOf(item)));
        return icon == devtree::kIconCameraShown || icon == devtree::kIconKestShown;
    };
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(viewers.AddViewer(
            i, cells[size_t(i)], KeyOf(cameras[i]), 80, 60, nullptr, true, 0, QString(), false));
        CDevice* device = nullptr;
        ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(KeyOf(cameras[i]), device));
        m_frame->Links().DeviceTab().UpdateDeviceTreeState(device, false);
        ASSERT_TRUE(shown(cameras[i])) << i;
    }

    ASSERT_TRUE(m_frame->OnCommand(cmd::kLayout1x1, {}));
    EXPECT_EQ(viewers.GetCount(), 1);
    EXPECT_TRUE(shown(cameras[0]));
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(shown(cameras[i])) << i;
}
