// Favourite groups and the sequence tour in the real main window on the demo devices, as the
// operator drives them: the group commands of the device tab, the Display Mode buttons while a
// favourite layout is edited, the tour over favourite layouts, and the operator's own cameras
// (a direct camera among them) playing again after a tour and after a user switch.
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"
#include "mainframe/users/UsersController.h"

#include "accounts/SwitchUserDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devices/DeviceMessages.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LastProfile.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "mainframe/layouts/SequenceController.h"
#include "tests/common/DemoOperatorFixture.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TilePicture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace vyra;

namespace {

class MainFrameTourTest : public test::DemoOperatorFixture {
protected:
    MainFrameTourTest()
        : DemoOperatorFixture(QStringLiteral("tour"))
    {
    }

    void Start() { StartOperating(QSize(1400, 900)); }

    // The tree item of the camera or NVR channel named `name`.
    QTreeWidgetItem* DeviceItem(const QString& name) const
    {
        for (const auto& d : *m_doc->GetDeviceManager().Devices()) {
            if (d->GetType() == CDevice::TypeCamera && d->GetName() == name)
                return m_tab->FindDeviceItem(d->GetID());
            if (d->GetType() != CDevice::TypeNVR)
                continue;
            for (const auto& c : *static_cast<CNVSInfo*>(d.get())->Channels())
                if (c->GetName() == name)
                    return m_tab->FindDeviceItem(c->GetFullID());
        }
        return nullptr;
    }

    QTreeWidgetItem* GroupItem(int group) const { return m_tab->FindGroupRootItem()->child(group); }

    // The tile of a cell on screen that shows the device named `name`.
    CViewerInfo* TileOf(const QString& name) const
    {
        for (CLiveviewView* cell : Cells()) {
            CViewerInfo* tile = nullptr;
            CDevice* device = nullptr;
            if (m_doc->GetViewerManager().FindByCellIndex(cell->GetCellIndex(), &tile)
                && m_doc->GetDeviceManager().FindDevice(tile->GetDeviceID(), device)
                && device->GetName() == name)
                return tile;
        }
        return nullptr;
    }

    // Up to ten seconds of pictures (250 passes of 40 ms) until the tile of `name` shows one
    // of its own: no waiting text, and a picture over most of the tile.
    bool ShowsPicture(const QString& name)
    {
        for (int pass = 0; pass < 250; ++pass) {
            Passes(1);
            if (test::TileShowsOwnPicture(TileOf(name)))
                return true;
        }
        return false;
    }

    void SwitchTo(const QString& user, const QString& password)
    {
        ASSERT_TRUE(m_frame->OnCommand(cmd::kSwitchUser, {}));
        CSwitchUserDlg* dlg = m_frame->Controllers().users->SwitchUserDialog();
        ASSERT_TRUE(dlg && dlg->isVisible());
        QTest::keyClicks(
            dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_USERNAME)), user);
        QTest::keyClicks(
            dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_PASSWORD)), password);
        QTest::mouseClick(
            dlg->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_OK)), Qt::LeftButton);
        ASSERT_FALSE(dlg->isVisible());
    }

    // Group Management > Add Favorite Group, then Add Layout `layouts` times on the new group.
    void AddGroupWithLayouts(int layouts)
    {
        m_tab->Tree()->SelectItem(m_tab->FindGroupRootItem());
        ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceGroup, {}));
        const int group = m_tab->FindGroupRootItem()->childCount() - 1;
        ASSERT_GE(group, 0);
        for (int i = 0; i < layouts; ++i) {
            m_tab->Tree()->SelectItem(GroupItem(group));
            ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
        }
        ASSERT_EQ(GroupItem(group)->childCount(), layouts);
    }

    // The Display Mode buttons the operator can press now.
    QList<int> DisplayModeEnabled() const
    {
        QList<int> on;
        for (int id : { cmd::kLayout1x1, cmd::kLayout2x2, cmd::kLayout3x3, cmd::kLayout4x4,
                 cmd::kLayout8x8, cmd::kLayout9x9, cmd::kFullScreen, cmd::kUserDefinedLayout })
            if (m_ribbon->State(id).enabled)
                on << id;
        return on;
    }

    // The device keys of a set of tiles, sorted.
    using KeyList = std::vector<std::string>;
    static KeyList Keys(CViewerManager& viewers)
    {
        KeyList keys;
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers.GetAt(i, &tile) && tile && !tile->GetDeviceID().isEmpty())
                keys.push_back(tile->GetDeviceID().toStdString());
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    static bool Has(const KeyList& keys, const QString& key)
    {
        return std::find(keys.begin(), keys.end(), key.toStdString()) != keys.end();
    }
    // The tiles the next start shows: those of LastProfileInfo.xml.
    KeyList ProfileKeys() const
    {
        CViewerManager viewers;
        LastLayoutInfo layout;
        ReadLastProfileFile(DataPath(QStringLiteral("LastProfileInfo.xml")), viewers, layout);
        return Keys(viewers);
    }
    QString KeyOf(const QString& name) const
    {
        CDeviceItemInfo* data = CDevicePanel::DeviceData(DeviceItem(name));
        return data ? data->m_strKey : QString();
    }
    bool MarkedShown(const QString& name) const
    {
        const int icon = CDevicePanel::ItemIcon(DeviceItem(name));
        return icon == devtree::kIconCameraShown || icon == devtree::kIconKestShown;
    }

    // A favourite layout (Favorite Group1 > Layout1) of one camera, edited as the operator
    // edits it; the tree is left on the layout.
    void AddLayoutOf(const QString& camera)
    {
        AddGroupWithLayouts(1);
        m_tab->Tree()->SelectItem(GroupItem(0)->child(0));
        ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout1x1));
        m_tab->Tree()->SelectItem(DeviceItem(camera));
        m_tab->OnTreeDoubleClick();
        m_tab->Tree()->SelectItem(GroupItem(0)->child(0));
        ASSERT_EQ(Keys(m_doc->GetViewerManager()), KeyList { KeyOf(camera).toStdString() });
    }

    // The tree item dragged onto the first empty cell of the grid: the block the device pane's
    // drag carries, taken as the cell's drop takes it.
    bool DragOntoEmptyCell(QTreeWidgetItem* item)
    {
        const QByteArray block = m_tab->Tree()->DragBlockFor(item);
        if (block.isEmpty())
            return false;
        for (CLiveviewView* cell : Cells()) {
            CViewerInfo* tile = nullptr;
            if (!m_doc->GetViewerManager().FindByCellIndex(cell->GetCellIndex(), &tile))
                return cell->DropDeviceKey(block);
        }
        return false;
    }

    void CloseWithYes()
    {
        MessageBox::SetAutoAnswer(IDYES);
        EXPECT_TRUE(m_frame->close());
        MessageBox::SetAutoAnswer(IDOK);
    }
};

const QList<int> kAllDisplayModes { cmd::kLayout1x1, cmd::kLayout2x2, cmd::kLayout3x3,
    cmd::kLayout4x4, cmd::kLayout8x8, cmd::kLayout9x9, cmd::kFullScreen, cmd::kUserDefinedLayout };

} // namespace

TEST_F(MainFrameTourTest, DirectCameraPlaysAgainAfterATourAndAfterAUserSwitch)
{
    Start();
    CSiteInfo* door = Camera(QStringLiteral("Front Door"));
    ASSERT_TRUE(door && !door->GetParent());
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout3x3));
    m_frame->Links().Selection().ShowDeviceInLiveview(door, false);
    ASSERT_TRUE(ShowsPicture(door->GetName()));

    // A favourite layout of one NVR channel to tour through.
    AddGroupWithLayouts(1);
    m_tab->Tree()->SelectItem(GroupItem(0)->child(0));
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout1x1));
    m_tab->Tree()->SelectItem(DeviceItem(QStringLiteral("Lobby PTZ")));
    m_tab->OnTreeDoubleClick();
    m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
    ASSERT_TRUE(ShowsPicture(door->GetName()));

    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    ASSERT_TRUE(m_frame->Controllers().sequences->IsSequenceChecked());
    Passes(5);
    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    ASSERT_FALSE(m_frame->Controllers().sequences->IsSequenceChecked());
    EXPECT_TRUE(ShowsPicture(door->GetName())) << "after the tour";
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/liveview-after-tour.png"));

    SwitchTo(DefaultAccountName(), QStringLiteral("root"));
    EXPECT_TRUE(ShowsPicture(door->GetName())) << "after a user switch";

    // A switch while the tour runs ends the tour and brings the operator's view back.
    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    Passes(5);
    SwitchTo(DefaultAccountName(), QStringLiteral("root"));
    EXPECT_FALSE(m_frame->Controllers().sequences->IsSequenceChecked());
    EXPECT_TRUE(m_frame->Links().DeviceTab().DeviceTab()->isEnabled());
    EXPECT_TRUE(ShowsPicture(door->GetName())) << "after a user switch during the tour";
}

TEST_F(MainFrameTourTest, FavouriteLayoutsTakeDisplayModesAndTheTourShowsTheirCameras)
{
    Start();
    // A selected group has no grid: the buttons rest. Adding a layout rebuilds the tree and
    // leaves nothing selected: they serve the live view again.
    AddGroupWithLayouts(1);
    m_tab->Tree()->SelectItem(GroupItem(0));
    m_ribbon->RunIdleUpdate();
    EXPECT_EQ(DisplayModeEnabled(), QList<int>());
    ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
    m_ribbon->RunIdleUpdate();
    EXPECT_EQ(DisplayModeEnabled(), kAllDisplayModes);
    // Editing a favourite layout: every Display Mode button serves it.
    m_tab->Tree()->SelectItem(GroupItem(0)->child(0));
    m_ribbon->RunIdleUpdate();
    EXPECT_EQ(DisplayModeEnabled(), kAllDisplayModes);
    // Layout1: 2 x 2 with two cameras; Layout2: 1 x 1 with one.
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 4);
    for (const char* name : { "Front Door", "Lobby PTZ" }) {
        m_tab->Tree()->SelectItem(DeviceItem(QString::fromLatin1(name)));
        m_tab->OnTreeDoubleClick();
    }
    m_tab->Tree()->SelectItem(GroupItem(0)->child(1));
    EXPECT_EQ(DisplayModeEnabled(), kAllDisplayModes);
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout1x1));
    m_tab->Tree()->SelectItem(DeviceItem(QStringLiteral("Server Room")));
    m_tab->OnTreeDoubleClick();
    // Back on the device root, the operator's own view and every Display Mode button return.
    m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
    EXPECT_EQ(DisplayModeEnabled(), kAllDisplayModes);

    const CSeqGroupInfo& group = *m_doc->GetSeqManager().Groups().front();
    ASSERT_EQ(group.GetLayoutCount(), 2);
    ManualClock clock(1000000);
    m_frame->Controllers().sequences->Tour().SetClock(clock);
    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    EXPECT_EQ(
        m_frame->Controllers().sequences->Tour().ShownLayoutGUID(), group.Layouts()[0]->GetGUID());
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 4);
    EXPECT_TRUE(ShowsPicture(QStringLiteral("Front Door")));
    EXPECT_TRUE(ShowsPicture(QStringLiteral("Lobby PTZ")));
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/tour-favourite-layout.png"));
    clock.Advance(6000);
    m_frame->Controllers()
        .sequences->CheckSequenceTour(); // timer 0's pass, which the test runs itself
    EXPECT_EQ(
        m_frame->Controllers().sequences->Tour().ShownLayoutGUID(), group.Layouts()[1]->GetGUID());
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 1);
    EXPECT_TRUE(ShowsPicture(QStringLiteral("Server Room")));
    clock.Advance(6000);
    m_frame->Controllers().sequences->CheckSequenceTour();
    EXPECT_EQ(
        m_frame->Controllers().sequences->Tour().ShownLayoutGUID(), group.Layouts()[0]->GetGUID());

    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    EXPECT_EQ(DisplayModeEnabled(), kAllDisplayModes);
}

// An NVR that comes back on its own has its items made anew in the tree; a favourite layout
// being edited and a running tour stay on screen (the operator's own view does not come back),
// whether the layout's item or a camera to double-click into it is selected.
TEST_F(MainFrameTourTest, NvrComingBackLeavesAnEditedLayoutAndARunningTourOnScreen)
{
    // "Corridor" is a channel of the NVR that comes back: its item is made anew.
    for (const bool cameraSelected : { false, true }) {
        SCOPED_TRACE(cameraSelected ? "a camera of the NVR selected" : "the layout selected");
        Start();
        CViewerManager& viewers = m_doc->GetViewerManager();
        const KeyList own = Keys(viewers);
        AddLayoutOf(QStringLiteral("Lobby PTZ"));
        const KeyList layout = Keys(viewers);
        ASSERT_NE(layout, own);
        QTreeWidgetItem* const layoutItem = GroupItem(0)->child(0);
        const QString nvr = KeyOf(QStringLiteral("Lobby PTZ")).section(QLatin1Char('/'), 0, 0);
        ASSERT_FALSE(nvr.isEmpty());
        const QString corridor = KeyOf(QStringLiteral("Corridor"));
        ASSERT_TRUE(corridor.startsWith(nvr + QLatin1Char('/')));
        // What the operator has selected when the NVR comes back.
        const auto select = [&] {
            if (cameraSelected)
                m_tab->Tree()->SelectItem(DeviceItem(QStringLiteral("Corridor")));
        };
        const auto selected
            = [&] { return cameraSelected ? DeviceItem(QStringLiteral("Corridor")) : layoutItem; };
        // What the NVR's reconnect thread sends once it is back.
        const auto comesBack = [&] {
            EXPECT_TRUE(SendDeviceCommand(ID_NVR_RECONNECTED, nvr));
            QApplication::processEvents();
            EXPECT_TRUE(DeviceItem(QStringLiteral("Lobby PTZ"))) << "the NVR's items were not made";
        };

        // Room in the layout for the camera the operator is about to double-click.
        if (cameraSelected)
            ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
        select();
        comesBack();
        EXPECT_EQ(Keys(viewers), layout) << "while the favourite layout is edited";
        EXPECT_EQ(m_tab->SelectedLayoutItem(), layoutItem);
        EXPECT_EQ(m_tab->Tree()->FirstSelectedItem(), selected());
        if (cameraSelected) {
            // The double-click still places the camera into the layout.
            m_tab->OnTreeDoubleClick();
            KeyList withCorridor = layout;
            withCorridor.push_back(corridor.toStdString());
            std::sort(withCorridor.begin(), withCorridor.end());
            EXPECT_EQ(Keys(viewers), withCorridor);
            m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
            EXPECT_EQ(Keys(viewers), own) << "back on the device root";
            m_tab->Tree()->SelectItem(layoutItem);
            EXPECT_EQ(Keys(viewers), withCorridor) << "the layout kept it";
        }
        const KeyList edited = Keys(viewers);

        m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
        ManualClock clock(1000000);
        m_frame->Controllers().sequences->Tour().SetClock(clock);
        ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
        ASSERT_EQ(Keys(viewers), edited);
        select();
        comesBack();
        EXPECT_TRUE(m_frame->Controllers().sequences->IsSequenceChecked());
        EXPECT_EQ(Keys(viewers), edited) << "while the tour runs";
        EXPECT_EQ(m_frame->Controllers().sequences->Tour().ShownLayoutGUID(),
            m_doc->GetSeqManager().Groups().front()->Layouts()[0]->GetGUID());
        ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
        EXPECT_EQ(Keys(viewers), own) << "after the tour";
        Stop();
    }
}

TEST_F(MainFrameTourTest, NineByNineGridPaintsTheCellsFromSixtyFourPlainGrey)
{
    // The live view holds 64 cells at most: a 9 x 9 grid numbers its cells 0 to 80 and the
    // cells from 64 on are inert.
    Start();
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout9x9));
    QApplication::processEvents();
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 81u);
    for (CLiveviewView* cell : cells) {
        SCOPED_TRACE(cell->GetCellIndex());
        const QImage shot = cell->grab().toImage();
        const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        EXPECT_EQ(middle == QColor(224, 224, 224), cell->GetCellIndex() >= 64);
    }
}

// Closing (Yes) keeps the operator's own tiles as the next start's live view, not those of a
// favourite layout that happens to be on screen.
TEST_F(MainFrameTourTest, CloseKeepsTheOperatorsTilesWhileATourRuns)
{
    Start();
    const KeyList own = Keys(m_doc->GetViewerManager());
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(Has(own, KeyOf(QStringLiteral("Server Room"))));
    AddLayoutOf(QStringLiteral("Server Room"));
    m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
    ASSERT_EQ(Keys(m_doc->GetViewerManager()), own);
    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    Passes(3);
    ASSERT_EQ(Keys(m_doc->GetViewerManager()),
        KeyList { KeyOf(QStringLiteral("Server Room")).toStdString() });
    CloseWithYes();
    EXPECT_EQ(ProfileKeys(), own);
}

TEST_F(MainFrameTourTest, CloseKeepsTheOperatorsTilesWithAGroupSelectedAfterItsLayout)
{
    Start();
    const KeyList own = Keys(m_doc->GetViewerManager());
    AddLayoutOf(QStringLiteral("Server Room"));
    // The group's item: the layout's tiles stay on screen, no layout is edited.
    m_tab->Tree()->SelectItem(GroupItem(0));
    ASSERT_EQ(Keys(m_doc->GetViewerManager()),
        KeyList { KeyOf(QStringLiteral("Server Room")).toStdString() });
    CloseWithYes();
    EXPECT_EQ(ProfileKeys(), own);
}

// A click on "Show Channel Name" while a tour step or a favourite layout is on screen, its
// NVR channel's cell clicked first: the next start still shows the operator's own tiles.
TEST_F(MainFrameTourTest, OsdBoxKeepsTheOperatorsTilesInTheProfile)
{
    for (const bool tour : { false, true }) {
        SCOPED_TRACE(tour ? "tour running" : "favourite layout selected");
        Start();
        const KeyList own = Keys(m_doc->GetViewerManager());
        ASSERT_FALSE(own.empty());
        ASSERT_FALSE(Has(own, KeyOf(QStringLiteral("Warehouse"))));
        AddLayoutOf(QStringLiteral("Warehouse")); // the tree is left on the layout
        if (tour) {
            m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
            ASSERT_EQ(Keys(m_doc->GetViewerManager()), own);
            ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
            Passes(3);
        }
        ASSERT_EQ(Keys(m_doc->GetViewerManager()),
            KeyList { KeyOf(QStringLiteral("Warehouse")).toStdString() });
        CLiveviewView* cell = nullptr;
        for (CLiveviewView* c : Cells()) {
            CViewerInfo* tile = nullptr;
            if (m_doc->GetViewerManager().FindByUUID(c->GetViewerID(), &tile)
                && tile->GetDeviceID() == KeyOf(QStringLiteral("Warehouse")))
                cell = c;
        }
        ASSERT_TRUE(cell);
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(30, 30));
        ASSERT_TRUE(m_ribbon->State(cmd::kShowChannelName).enabled);
        ASSERT_TRUE(m_ribbon->Execute(cmd::kShowChannelName));
        EXPECT_EQ(ProfileKeys(), own);
        Stop();
    }
}

// A user switch shows the operator's tiles again; a favourite layout left on screen under a
// group's item does not become them.
TEST_F(MainFrameTourTest, UserSwitchWithAGroupSelectedAfterItsLayoutBringsTheOperatorsTiles)
{
    Start();
    const KeyList own = Keys(m_doc->GetViewerManager());
    AddLayoutOf(QStringLiteral("Server Room"));
    m_tab->Tree()->SelectItem(GroupItem(0));
    SwitchTo(DefaultAccountName(), QStringLiteral("root"));
    EXPECT_EQ(Keys(m_doc->GetViewerManager()), own);
    m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
    EXPECT_EQ(Keys(m_doc->GetViewerManager()), own);
}

// A tile's rotation (which saves nothing by itself) reaches the next start whatever is in front
// of the operator's tiles at the close or at a user switch: a tour, a favourite layout, or
// "Group Management" selected with the operator's tiles still on screen (rotated then).
TEST_F(MainFrameTourTest, RotationOfTheOperatorsTileSurvivesCloseAndSwitchWhateverIsInFront)
{
    enum class Front { Tour, Layout, GroupRoot };
    const struct {
        Front front;
        bool switchUser; // else the close
    } cases[] = {
        { Front::Tour, false },
        { Front::Layout, false },
        { Front::GroupRoot, false },
        { Front::GroupRoot, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.front) << " " << c.switchUser);
        Start();
        const QString lobby = KeyOf(QStringLiteral("Lobby PTZ"));
        ASSERT_TRUE(Has(Keys(m_doc->GetViewerManager()), lobby));
        AddLayoutOf(QStringLiteral("Server Room"));
        m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0)); // the operator's tiles
        if (c.front == Front::GroupRoot)
            m_tab->Tree()->SelectItem(m_tab->FindGroupRootItem());
        ASSERT_TRUE(Has(Keys(m_doc->GetViewerManager()), lobby));
        CLiveviewView* cell = nullptr;
        for (CLiveviewView* each : Cells()) {
            CViewerInfo* tile = nullptr;
            if (m_doc->GetViewerManager().FindByUUID(each->GetViewerID(), &tile)
                && tile->GetDeviceID() == lobby)
                cell = each;
        }
        ASSERT_TRUE(cell);
        ASSERT_TRUE(cell->OnCellCommand(cellcmd::kRotate90));
        if (c.front == Front::Tour) {
            ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
            Passes(3);
        } else if (c.front == Front::Layout) {
            m_tab->Tree()->SelectItem(GroupItem(0)->child(0));
        }
        if (c.front != Front::GroupRoot)
            ASSERT_FALSE(Has(Keys(m_doc->GetViewerManager()), lobby));

        if (c.switchUser) {
            SwitchTo(DefaultAccountName(), QStringLiteral("root"));
            CViewerInfo* shown = nullptr;
            ASSERT_TRUE(m_doc->GetViewerManager().FindByDeviceText(lobby, &shown));
            EXPECT_EQ(shown->Display().Rotation, 90);
        } else {
            CloseWithYes();
            CViewerManager next;
            LastLayoutInfo layout;
            ASSERT_TRUE(
                ReadLastProfileFile(DataPath(QStringLiteral("LastProfileInfo.xml")), next, layout));
            CViewerInfo* kept = nullptr;
            ASSERT_TRUE(next.FindByDeviceText(lobby, &kept));
            EXPECT_EQ(kept->Display().Rotation, 90);
        }
        Stop();
    }
}

// A camera dropped into the live view stays there after a favourite layout was looked at (or
// straight back on the device root), whatever the tree held when it was dropped.
TEST_F(MainFrameTourTest, LiveviewDropSurvivesAVisitToAFavouriteLayout)
{
    enum class Before { NothingAfterAddLayout, Group, DeviceRoot };
    const struct {
        Before before;
        bool visitLayout;
    } cases[] = {
        { Before::NothingAfterAddLayout, true },
        { Before::Group, true },
        { Before::DeviceRoot, true },
        { Before::NothingAfterAddLayout, false },
        { Before::Group, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.before) << " " << c.visitLayout);
        Start();
        ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout3x3)); // room for one more
        AddGroupWithLayouts(1); // Add Layout rebuilds the tree: nothing is selected
        ASSERT_EQ(m_tab->Tree()->FirstSelectedItem(), nullptr);
        if (c.before == Before::Group)
            m_tab->Tree()->SelectItem(GroupItem(0));
        else if (c.before == Before::DeviceRoot)
            m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
        const QString room = KeyOf(QStringLiteral("Server Room"));
        ASSERT_FALSE(Has(Keys(m_doc->GetViewerManager()), room));
        // The press that starts the drag selects the camera; it is dropped on an empty cell.
        m_tab->Tree()->SelectItem(DeviceItem(QStringLiteral("Server Room")));
        ASSERT_TRUE(DragOntoEmptyCell(DeviceItem(QStringLiteral("Server Room"))));
        ASSERT_TRUE(ShowsPicture(QStringLiteral("Server Room")));
        const KeyList edited = Keys(m_doc->GetViewerManager());

        if (c.visitLayout) {
            m_tab->Tree()->SelectItem(GroupItem(0)->child(0)); // Layout1
            EXPECT_FALSE(Has(Keys(m_doc->GetViewerManager()), room));
        }
        m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0)); // My Vyra
        EXPECT_EQ(Keys(m_doc->GetViewerManager()), edited);
        EXPECT_TRUE(ShowsPicture(QStringLiteral("Server Room")));
        if (c.before == Before::NothingAfterAddLayout && c.visitLayout)
            m_frame->grab().save(test::ShotsDir() + QStringLiteral("/tour-1-drop-kept.png"));
        // The next start shows it too.
        CloseWithYes();
        EXPECT_EQ(ProfileKeys(), edited);
        Stop();
    }
}

// "Enable Sequence" unticked: the operator's tiles come back, the camera of the tour's layout
// that none of them shows stops streaming, and the one they show goes on.
TEST_F(MainFrameTourTest, TourEndedStopsTheCamerasOnlyItsLayoutShowed)
{
    Start();
    const KeyList own = Keys(m_doc->GetViewerManager());
    const QString lobby = KeyOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(Has(own, lobby));
    ASSERT_FALSE(Has(own, KeyOf(QStringLiteral("Server Room"))));
    AddGroupWithLayouts(1);
    m_tab->Tree()->SelectItem(GroupItem(0)->child(0));
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    for (const char* name : { "Server Room", "Lobby PTZ" }) {
        m_tab->Tree()->SelectItem(DeviceItem(QString::fromLatin1(name)));
        m_tab->OnTreeDoubleClick();
    }
    m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
    ASSERT_EQ(Keys(m_doc->GetViewerManager()), own);

    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    ASSERT_TRUE(ShowsPicture(QStringLiteral("Server Room")));
    CSiteInfo* room = Camera(QStringLiteral("Server Room"));
    ASSERT_TRUE(room && room->IsPlaying());
    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    Passes(5);
    EXPECT_FALSE(room->IsPlaying()) << "no cell shows it any more";
    EXPECT_EQ(Keys(m_doc->GetViewerManager()), own);
    for (const auto& key : own) {
        QList<CViewerInfo*> tiles;
        ASSERT_TRUE(
            m_doc->GetViewerManager().GetViewersOfDevice(QString::fromStdString(key), tiles));
        EXPECT_LT(tiles.front()->GetCellIndex(), m_frame->Links().LiveGrid().CurrentCellCount())
            << key << " is shown in a cell";
    }
    EXPECT_TRUE(ShowsPicture(QStringLiteral("Lobby PTZ")));
}

// A tour step takes the "shown" mark off the previous step's cameras.
TEST_F(MainFrameTourTest, TourStepUnmarksThePreviousStepsCameras)
{
    Start();
    AddLayoutOf(QStringLiteral("Lobby PTZ"));
    m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
    // Layout2 of the same group shows another camera.
    m_tab->Tree()->SelectItem(GroupItem(0));
    ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
    m_tab->Tree()->SelectItem(GroupItem(0)->child(1));
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout1x1));
    m_tab->Tree()->SelectItem(DeviceItem(QStringLiteral("Server Room")));
    m_tab->OnTreeDoubleClick();
    m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));

    ManualClock clock(1000000);
    m_frame->Controllers().sequences->Tour().SetClock(clock);
    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    EXPECT_TRUE(MarkedShown(QStringLiteral("Lobby PTZ")));
    clock.Advance(6000);
    m_frame->Controllers().sequences->CheckSequenceTour();
    ASSERT_EQ(Keys(m_doc->GetViewerManager()),
        KeyList { KeyOf(QStringLiteral("Server Room")).toStdString() });
    EXPECT_FALSE(MarkedShown(QStringLiteral("Lobby PTZ")));
}

// After a user switch (through an operator and back) the sequence controls follow the
// selection and the user's right as at start.
TEST_F(MainFrameTourTest, SequenceControlsFollowTheSelectionAfterAUserSwitch)
{
    Start();
    auto op
        = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("pw"), kGradeOperator);
    op->ApplyGradeDefaults(kGradeOperator);
    g_AccountList.push_back(std::move(op));
    AddGroupWithLayouts(1);
    const QList<int> controls { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo,
        cmd::kSequenceInterval, cmd::kEnableSequence };
    // The controls the operator can use, after the ribbon's idle update.
    auto enabled = [&] {
        m_ribbon->RunIdleUpdate();
        QList<int> on;
        for (int id : controls) {
            bool widgets = true;
            for (QWidget* w : m_ribbon->FindControls(id))
                widgets = widgets && w->isEnabledTo(m_frame.get());
            if (m_ribbon->State(id).enabled && widgets)
                on << id;
        }
        return on;
    };
    m_tab->Tree()->SelectItem(GroupItem(0));
    ASSERT_EQ(enabled(), controls);

    SwitchTo(QStringLiteral("op"), QStringLiteral("pw"));
    EXPECT_EQ(enabled(), QList<int>()) << "an operator has no sequence settings";
    SwitchTo(DefaultAccountName(), QStringLiteral("root"));
    EXPECT_EQ(enabled(), controls);
    m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
    m_tab->Tree()->SelectItem(GroupItem(0));
    EXPECT_EQ(enabled(), controls);
    // Wide enough for the ribbon to show the "Sequential Mode Setting" group open.
    m_frame->resize(2000, 900);
    QApplication::processEvents();
    m_ribbon->FitGroups();
    Passes(10);
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/tour-5-sequence-after-switch.png"));
    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    EXPECT_TRUE(m_frame->Controllers().sequences->IsSequenceChecked());
}
