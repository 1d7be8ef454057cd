// User-defined layouts and the sequence tour in the real main window with its document,
// devices on the simulator: the ribbon's layout drop-down, the sequence group's commands, the
// "Enable Sequence" tour stepped by timer 0, and the layout database at shutdown.
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "liveview/CustomLayout.h"
#include "liveview/LayoutDB.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "liveview/ViewerManager.h"
#include "mainframe/PlaybackProgram.h"
#include "mainframe/layouts/SequenceController.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"
#include "settings/SettingsFiles.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

#include <functional>

using namespace vyra;

namespace {

class MainFrameLayoutsTest : public test::ClientFrameFixture {
protected:
    MainFrameLayoutsTest()
        : ClientFrameFixture(QStringLiteral("layouts-e2e"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        MessageBox::SetAutoAnswer(IDOK);
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        CsLock lock(g_csCustomLayouts);
        g_CustomLayouts.clear();
    }

    // `damage` (when given) works on the layout database before the program starts.
    void Start(const std::function<void(const QString&)>& damage = {})
    {
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
            (test::DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
        QDir().mkpath(DataPath(QString()));
        for (auto [fixture, name] : { std::pair { "setting_devices.xml", "setting.xml" },
                 std::pair { "ConnectionInfo_devices.xml", "ConnectionInfo.xml" } })
            ASSERT_TRUE(QFile::copy(test::DataDir() + QStringLiteral("/app/") + fixture,
                DataPath(QString::fromLatin1(name))));
        // One user-defined layout waits in the database: a 2 x 2 grid.
        {
            CLayoutDB db;
            ASSERT_TRUE(db.Create(DataPath("Layout.db")));
            ASSERT_TRUE(db.Open(DataPath("Layout.db")));
            CLayoutCells cells;
            cells.MakeGrid(2);
            ASSERT_TRUE(db.SaveLayout(CCustomLayout("Quad & more", "QUAD", cells, "quorp")));
        }
        if (damage)
            damage(DataPath("Layout.db"));
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_doc = std::make_unique<CVyraClientDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    // The camera items of the device part of the tree, in tree order; a channel whose own
    // connection is lost (its camera is not in the world) cannot be placed and is left out.
    QList<QTreeWidgetItem*> CameraItems(CDeviceDlg* tab) const
    {
        QList<QTreeWidgetItem*> found;
        QList<QTreeWidgetItem*> todo { tab->Tree()->topLevelItem(0) };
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
    void GridSurvivesAnotherTab(bool tour);
    void GridShownInsteadOfThePagedSingleViewTakesCameras(bool wall);
};

} // namespace

TEST_F(MainFrameLayoutsTest, RibbonLayoutBoxNamesTheGroupLayoutShown)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab && tab->FindGroupRootItem());
    for (int g = 0; g < 2; ++g) {
        tab->Tree()->SelectItem(tab->FindGroupRootItem());
        m_frame->OnCommand(cmd::kAddSequenceGroup, {});
    }
    ASSERT_EQ(tab->FindGroupRootItem()->childCount(), 2);
    for (int l = 0; l < 2; ++l) {
        tab->Tree()->SelectItem(tab->FindGroupRootItem()->child(1));
        m_frame->OnCommand(cmd::kAddSequenceLayout, {});
    }
    QTreeWidgetItem* second = tab->FindGroupRootItem()->child(1);
    ASSERT_EQ(second->childCount(), 2);
    // The second group's second layout is shown: both boxes name it.
    tab->Tree()->SelectItem(second->child(1));
    EXPECT_EQ(ribbon->State(cmd::kSequenceCombo).currentIndex, 1);
    EXPECT_EQ(
        ribbon->State(cmd::kSequenceLayoutCombo).items, QStringList({ "Layout1", "Layout2" }));
    EXPECT_EQ(ribbon->State(cmd::kSequenceLayoutCombo).currentIndex, 1);
    tab->Tree()->SelectItem(second->child(0));
    EXPECT_EQ(ribbon->State(cmd::kSequenceLayoutCombo).currentIndex, 0);
}

TEST_F(MainFrameLayoutsTest, LayoutMenuGroupOfTwoLayoutsAndTheTour)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_EQ(g_CustomLayouts.size(), 1u);

    // The drop-down lists the stored layout and the editor; the entry shows the layout.
    auto* button = qobject_cast<QToolButton*>(ribbon->FindControl(cmd::kUserDefinedLayout));
    ASSERT_TRUE(button && button->menu());
    QMenu* menu = button->menu();
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Quad && more"));
    menu->grab().save(test::ShotsDir() + QStringLiteral("/layout-menu-frame.png"));
    menu->actions()[0]->trigger();
    menu->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_strLayoutKey == QStringLiteral("QUAD"); }, 5000));
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 4);

    // The cameras go into the four cells of the operator's own live view.
    m_frame->Links().Selection().ShowDeviceInLiveview(nullptr, false);
    ASSERT_EQ(m_doc->GetViewerManager().GetCount(), 4);
    // A group with two layouts is made in the device tab's group part: the group root makes the
    // group, the group its layouts; a selected layout takes the cameras placed in its cells.
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab && tab->FindGroupRootItem());
    tab->Tree()->SelectItem(tab->FindGroupRootItem());
    m_frame->OnCommand(cmd::kAddSequenceGroup, {});
    EXPECT_EQ(ribbon->State(cmd::kSequenceCombo).items, QStringList { "Favorite Group1" });
    ASSERT_EQ(tab->FindGroupRootItem()->childCount(), 1);
    tab->Tree()->SelectItem(tab->FindGroupRootItem()->child(0));
    m_frame->OnCommand(cmd::kAddSequenceLayout, {});
    tab->Tree()->SelectItem(tab->FindGroupRootItem()->child(0));
    m_frame->OnCommand(cmd::kAddSequenceLayout, {});
    EXPECT_EQ(
        ribbon->State(cmd::kSequenceLayoutCombo).items, QStringList({ "Layout1", "Layout2" }));
    ASSERT_EQ(tab->FindGroupRootItem()->child(0)->childCount(), 2);
    // The operator selects a layout, picks its grid and double-clicks cameras in the tree.
    const QList<QTreeWidgetItem*> cameras = CameraItems(tab);
    ASSERT_GE(cameras.size(), 4);
    auto editLayout = [&](int index, int gridCommand, int count) {
        tab->Tree()->SelectItem(tab->FindGroupRootItem()->child(0)->child(index));
        ASSERT_TRUE(ribbon->Execute(gridCommand));
        for (int i = 0; i < count; ++i) {
            tab->Tree()->SelectItem(cameras[i]);
            tab->OnTreeDoubleClick();
        }
    };
    editLayout(0, cmd::kLayout2x2, 4); // A
    editLayout(1, cmd::kLayout1x1, 1); // B
    // Back on the device root: the operator's own four cameras return.
    tab->Tree()->SelectItem(tab->Tree()->topLevelItem(0));
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 4);
    EXPECT_EQ(ribbon->State(cmd::kSequenceInterval).text, QStringLiteral("5"));
    const CSeqGroupInfo& group = *m_doc->GetSeqManager().Groups().front();
    ASSERT_EQ(group.GetLayoutCount(), 2);
    EXPECT_EQ(group.Layouts()[0]->GetContent()->Devices.size(), 4u);
    EXPECT_EQ(group.Layouts()[1]->GetContent()->Devices.size(), 1u);
    QByteArray setting;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath("setting.xml"), setting));
    EXPECT_EQ(setting.count("<SeqLayout "), 2);
    // Both layouts' cameras are stored with them.
    for (const auto& layout : group.Layouts())
        for (const auto& device : layout->GetContent()->Devices)
            EXPECT_TRUE(setting.contains(device->GetID().toUtf8()))
                << device->GetName().toStdString();

    // 440 starts the tour on a clock the test drives: A shows now, B after more than 5 s.
    ManualClock clock(1000000);
    m_frame->Controllers().sequences->Tour().SetClock(clock);
    ASSERT_TRUE(ribbon->State(cmd::kEnableSequence).enabled);
    ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    EXPECT_TRUE(m_frame->Controllers().sequences->IsSequenceChecked());
    EXPECT_EQ(
        m_frame->Controllers().sequences->Tour().ShownLayoutGUID(), group.Layouts()[0]->GetGUID());
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 4);
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 4);
    EXPECT_FALSE(ribbon->State(cmd::kLayout2x2).enabled);

    vyrasim::SimCallWatch stops({ "Stop" });
    clock.Advance(5000);
    QTest::qWait(100);
    EXPECT_EQ(
        m_frame->Controllers().sequences->Tour().ShownLayoutGUID(), group.Layouts()[0]->GetGUID());
    clock.Advance(1000);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return m_frame->Controllers().sequences->Tour().ShownLayoutGUID()
                == group.Layouts()[1]->GetGUID();
        },
        5000));
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 1);
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 1);
    EXPECT_GT(stops.Count(), 0) << "A's streams stop when B shows";
    QTest::qWait(100);
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/tour-running.png"));

    // 440 again: the tour stops and the operator's four cameras come back.
    ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    EXPECT_FALSE(m_frame->Controllers().sequences->IsSequenceChecked());
    EXPECT_TRUE(m_frame->Controllers().sequences->Tour().ShownLayoutGUID().isEmpty());
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 4);
    EXPECT_TRUE(ribbon->State(cmd::kLayout2x2).enabled);

    // The shutdown writes every layout and, as the current one, the live view's user-defined
    // layout.
    MessageBox::SetAutoAnswer(IDYES);
    const QString key = g_strLiveviewCustomLayout;
    EXPECT_TRUE(m_frame->close());
    CLayoutDB db;
    ASSERT_TRUE(db.Open(DataPath("Layout.db")));
    QString current;
    db.LoadCurrentLayout(current);
    EXPECT_EQ(current, key);
    CustomLayoutList stored;
    db.LoadLayouts(stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->Name, QStringLiteral("Quad & more"));
}

// The operator's own 4 x 4 grid survives a visit to E-map made while a group layout or the
// tour was shown (each has a grid of its own): back on Liveview the tiles come back in it and
// the profile keeps it.
void MainFrameLayoutsTest::GridSurvivesAnotherTab(bool tour)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout4x4));
    m_frame->Links().Selection().ShowDeviceInLiveview(nullptr, false);
    const int tiles = m_doc->GetViewerManager().GetCount();
    ASSERT_GE(tiles, 2);
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab && tab->FindGroupRootItem());
    tab->Tree()->SelectItem(tab->FindGroupRootItem());
    m_frame->OnCommand(cmd::kAddSequenceGroup, {});
    tab->Tree()->SelectItem(tab->FindGroupRootItem()->child(0));
    m_frame->OnCommand(cmd::kAddSequenceLayout, {});
    if (tour) {
        tab->Tree()->SelectItem(tab->Tree()->topLevelItem(0));
        ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    } else {
        tab->Tree()->SelectItem(tab->FindGroupRootItem()->child(0)->child(0));
    }
    ASSERT_NE(m_frame->Links().LiveGrid().CurrentCellCount(), 16) << "its own grid shows";

    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    QApplication::processEvents();
    if (tour) {
        ASSERT_TRUE(m_frame->Controllers().sequences->IsSequenceChecked()) << "it went on";
        ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    } else {
        tab->Tree()->SelectItem(tab->Tree()->topLevelItem(0));
    }
    EXPECT_EQ(m_frame->Links().LiveGrid().LayoutSelection().m_nLiveviewLayout, 4);
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 16);
    EXPECT_EQ(Cells().size(), 16u);
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), tiles);
    m_frame->SaveLastProfile(false);
    QByteArray profile;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath("LastProfileInfo.xml"), profile));
    EXPECT_TRUE(profile.contains("mode=\"4\"")) << profile.toStdString();
}

TEST_F(MainFrameLayoutsTest, LiveviewGridSurvivesAnotherTabAfterAGroupLayout)
{
    GridSurvivesAnotherTab(false);
}

TEST_F(MainFrameLayoutsTest, LiveviewGridSurvivesAnotherTabAfterTheTour)
{
    GridSurvivesAnotherTab(true);
}

// The single view paged on: a camera double-clicked in the tree goes to the page shown, and the
// tiles of the other pages (no window while their page is away) stay, in the profile too.
TEST_F(MainFrameLayoutsTest, CameraPlacedOnAnotherPageOfTheSingleViewKeepsTheFirstPagesTile)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout1x1));
    QApplication::processEvents();
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    const QList<QTreeWidgetItem*> cameras = CameraItems(tab);
    ASSERT_GE(cameras.size(), 2);
    auto keyOf = [](QTreeWidgetItem* item) { return CDevicePanel::DeviceData(item)->m_strKey; };
    CViewerManager& viewers = m_doc->GetViewerManager();
    tab->Tree()->SelectItem(cameras[0]);
    tab->OnTreeDoubleClick();
    CViewerInfo* first = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(0, &first) && first);
    ASSERT_EQ(first->GetDeviceID(), keyOf(cameras[0]));

    m_doc->GetPageInfo().NextPage(); // the ">" button
    QApplication::processEvents();
    ASSERT_EQ(m_doc->GetPageInfo().GetLivePage(), 1);
    tab->Tree()->SelectItem(cameras[1]);
    tab->OnTreeDoubleClick();
    CViewerInfo* second = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(1, &second) && second);
    EXPECT_EQ(second->GetDeviceID(), keyOf(cameras[1]));
    EXPECT_TRUE(viewers.HasDevice(keyOf(cameras[0]))) << "the first page's tile is kept";

    m_doc->GetPageInfo().PreviousPage(); // the "<" button
    QApplication::processEvents();
    ASSERT_TRUE(viewers.FindByCellIndex(0, &first) && first);
    EXPECT_EQ(first->GetDeviceID(), keyOf(cameras[0]));
    QByteArray profile;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath("LastProfileInfo.xml"), profile));
    EXPECT_TRUE(profile.contains(keyOf(cameras[0]).toUtf8())) << profile.toStdString();
    EXPECT_TRUE(profile.contains(keyOf(cameras[1]).toUtf8())) << profile.toStdString();
}

// A grid paged on (the single view paged to cell 17, then 4 x 4: cells 17 to 32 shown): a camera
// double-clicked in the tree goes to a free cell of the page shown, and the first page's tile
// (no window while its page is away) stays, in the profile too.
TEST_F(MainFrameLayoutsTest, CameraPlacedOnAnotherPageOfTheGridKeepsTheFirstPagesTile)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout1x1));
    QApplication::processEvents();
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    const QList<QTreeWidgetItem*> cameras = CameraItems(tab);
    ASSERT_GE(cameras.size(), 2);
    auto keyOf = [](QTreeWidgetItem* item) { return CDevicePanel::DeviceData(item)->m_strKey; };
    CViewerManager& viewers = m_doc->GetViewerManager();
    tab->Tree()->SelectItem(cameras[0]);
    tab->OnTreeDoubleClick();
    CViewerInfo* first = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(0, &first) && first);
    ASSERT_EQ(first->GetDeviceID(), keyOf(cameras[0]));

    for (int page = 0; page < 16; ++page) {
        m_doc->GetPageInfo().NextPage(); // the ">" button
        QApplication::processEvents();
    }
    ASSERT_EQ(m_doc->GetPageInfo().GetLivePage(), 16);
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout4x4));
    QApplication::processEvents();
    std::vector<int> shown;
    for (CLiveviewView* cell : Cells())
        shown.push_back(cell->GetCellIndex());
    ASSERT_EQ(shown.size(), 16u);
    ASSERT_EQ(shown.front(), 16) << "cells 17 to 32 shown";

    tab->Tree()->SelectItem(cameras[1]);
    tab->OnTreeDoubleClick();
    CViewerInfo* placed = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(16, &placed) && placed) << Keys();
    EXPECT_EQ(placed->GetDeviceID(), keyOf(cameras[1]));
    EXPECT_TRUE(viewers.IsCellShowing(16)) << "placed on the page shown";
    EXPECT_TRUE(viewers.FindByCellIndex(0, &first) && first) << Keys();

    m_doc->GetPageInfo().PreviousPage(); // the "<" button
    QApplication::processEvents();
    ASSERT_EQ(Cells().front()->GetCellIndex(), 0);
    ASSERT_TRUE(viewers.FindByCellIndex(0, &first) && first);
    EXPECT_EQ(first->GetDeviceID(), keyOf(cameras[0]));
    QByteArray profile;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath("LastProfileInfo.xml"), profile));
    EXPECT_TRUE(profile.contains(keyOf(cameras[0]).toUtf8())) << profile.toStdString();
    EXPECT_TRUE(profile.contains(keyOf(cameras[1]).toUtf8())) << profile.toStdString();
}

// The single view paged to cell 17 by way of a 4 x 4 grid (the live page is the grid's first
// page then): a camera double-clicked in the tree goes to the cell shown while it is free; the
// first page's tile stays, in the profile too, and the cell shown takes no second tile.
TEST_F(MainFrameLayoutsTest, CameraPlacedInTheSingleViewGoesToTheCellShownOnly)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout1x1));
    QApplication::processEvents();
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    const QList<QTreeWidgetItem*> cameras = CameraItems(tab);
    ASSERT_GE(cameras.size(), 3);
    auto keyOf = [](QTreeWidgetItem* item) { return CDevicePanel::DeviceData(item)->m_strKey; };
    CViewerManager& viewers = m_doc->GetViewerManager();
    tab->Tree()->SelectItem(cameras[0]);
    tab->OnTreeDoubleClick();
    CViewerInfo* first = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(0, &first) && first);
    ASSERT_EQ(first->GetDeviceID(), keyOf(cameras[0]));

    for (int page = 0; page < 16; ++page) {
        m_doc->GetPageInfo().NextPage(); // the ">" button
        QApplication::processEvents();
    }
    for (int layout : { cmd::kLayout4x4, cmd::kLayout1x1 }) {
        ASSERT_TRUE(ribbon->Execute(layout));
        QApplication::processEvents();
    }
    ASSERT_EQ(Cells().size(), 1u);
    ASSERT_EQ(Cells().front()->GetCellIndex(), 16) << "cell 17 shown";

    tab->Tree()->SelectItem(cameras[1]);
    tab->OnTreeDoubleClick();
    CViewerInfo* placed = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(16, &placed) && placed) << Keys();
    EXPECT_EQ(placed->GetDeviceID(), keyOf(cameras[1])) << Keys();
    EXPECT_TRUE(viewers.IsCellShowing(16));
    ASSERT_TRUE(viewers.FindByCellIndex(0, &first) && first) << Keys();
    EXPECT_EQ(first->GetDeviceID(), keyOf(cameras[0]));

    const std::string before = Keys();
    tab->Tree()->SelectItem(cameras[2]);
    tab->OnTreeDoubleClick();
    EXPECT_EQ(Keys(), before) << "the cell shown holds its tile";
    EXPECT_FALSE(viewers.HasDevice(keyOf(cameras[2])));

    m_frame->SaveLastProfile(false);
    QByteArray profile;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath("LastProfileInfo.xml"), profile));
    EXPECT_TRUE(profile.contains(keyOf(cameras[0]).toUtf8())) << profile.toStdString();
    EXPECT_TRUE(profile.contains(keyOf(cameras[1]).toUtf8())) << profile.toStdString();
}

// The live view's single view paged on does not rule a grid shown instead: a group layout of
// four cells (on its own second page), or the Video Wall tab's 2 x 2 grid, takes cameras into
// its free cells of the cells shown.
void MainFrameLayoutsTest::GridShownInsteadOfThePagedSingleViewTakesCameras(bool wall)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout1x1));
    QApplication::processEvents();
    m_doc->GetPageInfo().NextPage(); // the ">" button
    QApplication::processEvents();
    ASSERT_EQ(m_doc->GetPageInfo().GetLivePage(), 1);
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab && tab->FindGroupRootItem());
    if (wall) {
        ASSERT_TRUE(ribbon->SelectTab(kRibbonTabVideoWall));
    } else {
        tab->Tree()->SelectItem(tab->FindGroupRootItem());
        m_frame->OnCommand(cmd::kAddSequenceGroup, {});
        tab->Tree()->SelectItem(tab->FindGroupRootItem()->child(0));
        m_frame->OnCommand(cmd::kAddSequenceLayout, {});
        tab->Tree()->SelectItem(tab->FindGroupRootItem()->child(0)->child(0));
    }
    // The command is taken once the tab's grid is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ribbon->Execute(cmd::kLayout2x2); }, 60000));
    QApplication::processEvents();
    ASSERT_EQ(Cells().size(), 4u);
    if (!wall) {
        m_doc->GetPageInfo().NextPage(); // the group layout's second page: cells 5 to 8
        QApplication::processEvents();
        ASSERT_EQ(Cells().front()->GetCellIndex(), 4);
    }
    CViewerManager& viewers = m_doc->GetViewerManager();
    const QList<QTreeWidgetItem*> cameras = CameraItems(tab); // the tree is built anew
    ASSERT_GE(cameras.size(), 2);
    for (QTreeWidgetItem* camera : cameras.mid(0, 2)) {
        const QString key = CDevicePanel::DeviceData(camera)->m_strKey;
        CDevice* device = nullptr;
        ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(key, device) && device);
        if (wall) {
            m_frame->Links().Selection().ShowDeviceInLiveview(device, false);
        } else {
            tab->Tree()->SelectItem(camera);
            tab->OnTreeDoubleClick();
        }
        int shownIn = 0;
        for (CLiveviewView* cell : Cells()) {
            CViewerInfo* tile = nullptr;
            shownIn += viewers.FindByCellIndex(cell->GetCellIndex(), &tile) && tile
                && tile->GetDeviceID() == key && viewers.IsCellShowing(cell->GetCellIndex());
        }
        EXPECT_EQ(shownIn, 1) << Keys();
    }
}

TEST_F(MainFrameLayoutsTest, GroupLayoutShownWhileTheSingleViewIsPagedOnTakesCameras)
{
    GridShownInsteadOfThePagedSingleViewTakesCameras(false);
}

TEST_F(MainFrameLayoutsTest, VideoWallGridShownWhileTheSingleViewIsPagedOnTakesCameras)
{
    GridShownInsteadOfThePagedSingleViewTakesCameras(true);
}

TEST(MainFrameSections, DockPanesReadAndWrite)
{
    struct Case {
        const char* section;
        std::array<bool, 7> panes;
    };
    const Case cases[] = {
        { "", { true, true, true, false, false, false, true } }, // absent: as made
        { "<DockPanelSetting DevicePanel=\"1\" ToolPanel=\"0\" EventPanel=\"1\" "
          "AdvEventPanel=\"0\" "
          "AlarmManagementPanel=\"1\"/>",
            { true, false, true, false, false, true, true } }, // no MapPanel: shown
        { "<DockPanelSetting MapPanel=\"0\" DevicePanel=\"2\" ToolPanel=\"\"/>",
            { false, true, true, false, true, true, false } },
    };
    for (const Case& c : cases) {
        CMainFrame frame;
        CSettingsFiles files(test::MakeTempDir(QStringLiteral("frame-sections")));
        frame.RegisterPaneAndEventSections(files);
        const QString text = QStringLiteral("<?xml version=\"1.0\"?><Vyra_Client_Setting>%1"
                                            "</Vyra_Client_Setting>")
                                 .arg(QString::fromLatin1(c.section));
        ASSERT_TRUE(files.ReadSettingsFromText(text));
        // The time line's flag (4th) is not stored; it keeps the frame's value.
        std::array<bool, 7> expected = c.panes;
        expected[3] = frame.m_paneVisible[3];
        EXPECT_EQ(frame.m_paneVisible, expected) << c.section;
        const QByteArray xml = files.SettingsXml();
        if (*c.section) {
            EXPECT_TRUE(xml.contains("<DockPanelSetting DevicePanel=")) << xml.toStdString();
        }
    }
}

// A layout database damaged inside its pages while its tables, its version and its rows still
// read (here a page of the cells' key index, which loading never walks): the program starts
// without the user-defined layouts and says so, and the next save keeps the damaged file's bytes
// aside before it writes a new database.
TEST_F(MainFrameLayoutsTest, LayoutFileDamagedInsideItsPagesIsToldAndKeptAside)
{
    MessageBox::ClearShownTexts();
    QByteArray damaged;
    Start([&damaged](const QString& path) {
        {
            CLayoutDB db;
            ASSERT_TRUE(db.Open(path));
            CLayoutCells cells;
            cells.MakeGrid(8);
            for (int i = 0; i < 40; ++i)
                ASSERT_TRUE(db.SaveLayout(CCustomLayout(QStringLiteral("L%1").arg(i),
                    QStringLiteral("K%1").arg(i), cells, QStringLiteral("quorp"))));
        }
        int page = 0;
        int pageSize = 0;
        {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                          SQLITE_OPEN_READONLY, nullptr),
                SQLITE_OK);
            auto one = [raw](const char* sql) {
                sqlite3_stmt* st = nullptr;
                int value = 0;
                if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) == SQLITE_OK
                    && sqlite3_step(st) == SQLITE_ROW)
                    value = sqlite3_column_int(st, 0);
                sqlite3_finalize(st);
                return value;
            };
            page = one("SELECT rootpage FROM sqlite_master WHERE type='index' AND "
                       "tbl_name='Layout_Cell_Table'");
            pageSize = one("PRAGMA page_size");
            sqlite3_close(raw);
        }
        ASSERT_GT(page, 1);
        ASSERT_GT(pageSize, 0);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(page - 1) * pageSize));
        ASSERT_EQ(f.write(QByteArray(pageSize, '\x5a')), pageSize);
        f.close();
        QFile read(path);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        damaged = read.readAll();
    });
    QApplication::processEvents();
    const QString told = MessageBox::ShownTexts().join('\n');
    EXPECT_TRUE(told.contains(QStringLiteral("Layout.db"))) << told.toStdString();
    {
        CsLock lock(g_csCustomLayouts);
        EXPECT_TRUE(g_CustomLayouts.empty()) << "nothing of the damaged file is used";
    }
    QFile untouched(DataPath("Layout.db"));
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), damaged) << "reading changes nothing";
    untouched.close();

    MessageBox::SetAutoAnswer(IDYES);
    EXPECT_TRUE(m_frame->close());
    QFile aside(DataPath("Layout.db.unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "the damaged file is kept aside";
    EXPECT_EQ(aside.readAll(), damaged);
    CLayoutDB fresh;
    EXPECT_TRUE(fresh.Open(DataPath("Layout.db"))) << fresh.LastError().toStdString();
}
