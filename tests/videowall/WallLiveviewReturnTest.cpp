// What the Video Wall tab leaves behind for the Liveview tab in the real main window against the
// fake wall server: the operator's live-view profile and the sequence controls both tabs share.
#include "WallFrameFixture.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "liveview/LayoutSelection.h"
#include "liveview/SeqManager.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/live/ILiveGrid.h"
#include "platform/ui/DockingPaneManager.h"
#include "settings/SettingsCipher.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace vyra;

namespace {

class WallLiveviewReturnTest : public WallFrameTest {
protected:
    // The frame connected to a server holding the demo wall, the Video Wall tab in front and
    // the server selected in its pane.
    CMatrixInfo* StartSession()
    {
        CMatrixInfo* server = StartDemoWallSession(true);
        if (server)
            Tree().setCurrentItem(Find(server->GetName()));
        return server;
    }
    CDeviceDlg& DeviceTab() { return *m_frame->Links().DeviceTab().DeviceTab(); }
    // A camera of the device tab that the grid does not show and that may be dragged.
    QTreeWidgetItem* CameraNotShown()
    {
        for (QTreeWidgetItemIterator it(DeviceTab().Tree()); *it; ++it) {
            CDeviceItemInfo* data = CDevicePanel::DeviceData(*it);
            QList<CViewerInfo*> tiles;
            if (data && !DeviceTab().Tree()->DragBlockFor(*it).isEmpty()
                && !m_doc->GetViewerManager().GetViewersOfDevice(data->m_strKey, tiles))
                return *it;
        }
        return nullptr;
    }
    // The visible widget of a ribbon control of the current tab.
    template <typename W> W* Control(int id)
    {
        for (QWidget* w : Ribbon().FindControls(id)) {
            if (!w->isVisibleTo(m_frame.get()))
                continue;
            if (auto* own = qobject_cast<W*>(w))
                return own;
            if (auto* inner = w->findChild<W*>())
                return inner;
        }
        return nullptr;
    }
    QString DevicePaneCaption() const
    {
        for (QWidget* w = m_frame->GetPaneManager()->PaneWindow(kPaneDevice); w;
             w = w->parentWidget())
            if (auto* dock = qobject_cast<QDockWidget*>(w))
                return dock->windowTitle();
        return {};
    }
    // The tiles the profile file holds, "cell:key" each (the file is encrypted afresh, and the
    // stored tiles' form orders its attributes otherwise, whenever it is written).
    QByteArray Profile() const
    {
        QByteArray plain;
        if (!DecryptSettingsFileBytes(DataPath(QStringLiteral("LastProfileInfo.xml")), plain))
            return QByteArray();
        QStringList tiles;
        static const QRegularExpression viewer(
            QStringLiteral("<Viewer Index=\"(\\d+)\" DeviceID=\"([^\"]*)\""));
        for (auto it = viewer.globalMatch(QString::fromUtf8(plain)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            tiles << m.captured(1) + QLatin1Char(':') + m.captured(2);
        }
        tiles.sort();
        return tiles.join(QLatin1Char(' ')).toUtf8();
    }
};

} // namespace

// The wall's tiles are never the operator's live view: a camera double clicked on the Video
// Wall tab and a close from there leave the profile file as it was.
TEST_F(WallLiveviewReturnTest, DoubleClickOnTheWallTabLeavesTheLiveviewProfile)
{
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(Wall().IsWallDeviceSelected());
    ASSERT_TRUE(Ribbon().Execute(cmd::kLayout4x4)); // free cells on the wall's grid
    QApplication::processEvents();
    const QByteArray before = Profile();
    ASSERT_FALSE(before.isEmpty());
    QTreeWidgetItem* camera = CameraNotShown();
    ASSERT_TRUE(camera);
    DeviceTab().Tree()->SelectItem(camera);
    const int tiles = m_doc->GetViewerManager().GetCount();
    DeviceTab().OnTreeDoubleClick();
    ASSERT_EQ(m_doc->GetViewerManager().GetCount(), tiles + 1) << "the camera went to the wall";
    EXPECT_EQ(Profile(), before);

    vyra::MessageBox::SetAutoAnswer(vyra::IDYES);
    EXPECT_TRUE(m_frame->close());
    EXPECT_EQ(Profile().toStdString(), before.toStdString());
}

// Back from the Video Wall tab the sequence controls are Liveview's again: its groups, its
// chosen group, and an interval typed there lands in that group's layout.
TEST_F(WallLiveviewReturnTest, LiveviewGetsItsSequenceControlsBackFromTheWallTab)
{
    ASSERT_TRUE(StartSession());
    // Two favourite groups of the document, the second with two layouts, chosen in the combo.
    ASSERT_TRUE(Ribbon().SelectTab(kRibbonTabLiveview));
    CDeviceDlg& tab = DeviceTab();
    for (int layouts : { 1, 2 }) {
        tab.Tree()->SelectItem(tab.FindGroupRootItem());
        ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceGroup, {}));
        QTreeWidgetItem* group
            = tab.FindGroupRootItem()->child(tab.FindGroupRootItem()->childCount() - 1);
        for (int i = 0; i < layouts; ++i) {
            tab.Tree()->SelectItem(group);
            ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
            group = tab.FindGroupRootItem()->child(tab.FindGroupRootItem()->childCount() - 1);
        }
    }
    const CSeqManager& groups = m_doc->GetSeqManager();
    ASSERT_EQ(groups.Groups().size(), 2u);
    QStringList names;
    for (const auto& g : groups.Groups())
        names << g->GetName();
    auto* combo = Control<QComboBox>(cmd::kSequenceCombo);
    ASSERT_TRUE(combo);
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    ASSERT_EQ(Ribbon().State(cmd::kSequenceCombo).currentIndex, 1);

    // The Video Wall tab with the server selected fills the controls with the wall's own.
    ASSERT_TRUE(Ribbon().SelectTab(kRibbonTabVideoWall));
    QApplication::processEvents();
    Tree().setCurrentItem(Find(QStringLiteral("Wall server")));
    QApplication::processEvents();
    ASSERT_TRUE(Ribbon().SelectTab(kRibbonTabLiveview));
    QApplication::processEvents();

    EXPECT_EQ(Ribbon().State(cmd::kSequenceCombo).items, names);
    EXPECT_EQ(Ribbon().State(cmd::kSequenceCombo).currentIndex, 1);
    EXPECT_EQ(Ribbon().State(cmd::kSequenceLayoutCombo).items.size(), 2);
    EXPECT_FALSE(Ribbon().State(cmd::kEnableSequence).checked);
    auto* interval = Control<QLineEdit>(cmd::kSequenceInterval);
    ASSERT_TRUE(interval && interval->isEnabled());
    interval->clear();
    QTest::keyClicks(interval, QStringLiteral("42"));
    const CSeqGroupInfo& second = *groups.Groups()[1];
    EXPECT_EQ(second.Layouts()[0]->GetTime(), 42);
    EXPECT_NE(groups.Groups()[0]->Layouts()[0]->GetTime(), 42);
}

// A monitor or a sequence layout chosen on the Video Wall tab does not outlive a visit to
// Liveview: back on the tab the tree's root is selected, the wall controls rest and the grid is
// the tab's own single cell, not the 4 x 4 grid Liveview showed (whose cells past the monitor's
// would take cameras for it).
TEST_F(WallLiveviewReturnTest, WallTabComesBackWithoutAChoiceAndWithItsOwnGrid)
{
    ASSERT_TRUE(StartSession());
    auto firstOfKind = [&](int kind) -> QTreeWidgetItem* {
        for (QTreeWidgetItemIterator it(&Tree()); *it; ++it)
            if (const CMatrixItemInfo* info = CMatrixPanel::Info(*it); info && info->kind == kind)
                return *it;
        return nullptr;
    };
    ILiveGrid& grid = m_frame->Links().LiveGrid();
    for (int kind : { CMatrixItemInfo::Monitor, CMatrixItemInfo::Layout }) {
        SCOPED_TRACE(kind == CMatrixItemInfo::Monitor ? "a monitor" : "a sequence layout");
        QTreeWidgetItem* item = firstOfKind(kind);
        ASSERT_TRUE(item);
        Tree().setCurrentItem(item);
        QApplication::processEvents();
        ASSERT_EQ(g_hSelectedWallLayoutItem != nullptr, kind == CMatrixItemInfo::Layout);
        ASSERT_TRUE(Ribbon().SelectTab(kRibbonTabLiveview));
        EXPECT_EQ(g_hSelectedWallLayoutItem, nullptr) << "nothing of the wall on Liveview";
        ASSERT_TRUE(Ribbon().Execute(cmd::kLayout4x4));
        ASSERT_EQ(grid.CurrentCellCount(), 16);

        ASSERT_TRUE(Ribbon().SelectTab(kRibbonTabVideoWall));
        QApplication::processEvents();
        EXPECT_EQ(Tree().currentItem(), Tree().Root());
        EXPECT_FALSE(Wall().IsWallDeviceSelected());
        EXPECT_EQ(grid.CurrentCellCount(), 1);
        EXPECT_EQ(Cells().size(), 1u);
        for (int id : { cmd::kWallDisconnect, cmd::kWallReset, cmd::kMonitorCombo })
            EXPECT_FALSE(Ribbon().State(id).enabled) << id;
        EXPECT_EQ(grid.LayoutSelection().m_nWallSequenceLayout, 1);
    }
}

// Playback names the device pane "File"; Liveview gives it its own name back.
TEST_F(WallLiveviewReturnTest, DevicePaneCaptionAfterPlayback)
{
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(Ribbon().SelectTab(kRibbonTabPlayback));
    EXPECT_EQ(DevicePaneCaption(), QStringLiteral("File"));
    ASSERT_TRUE(Ribbon().SelectTab(kRibbonTabLiveview));
    EXPECT_EQ(DevicePaneCaption(), QStringLiteral("Vyra Device"));
}

// The cameras "Wall A" plays stop once no tile holds them: when the pane's root is selected,
// and when another tab is entered whose own tiles do not show them.
TEST_F(WallLiveviewReturnTest, WallCamerasStopOnceNoTileHoldsThem)
{
    ASSERT_TRUE(StartSession());
    CViewerManager& viewers = m_doc->GetViewerManager();
    // The channels the wall grid shows, once they all play.
    const auto showWallA = [&](std::vector<CSiteInfo*>& cameras) {
        Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
        ASSERT_TRUE(WaitPumping([&] { return viewers.GetCount() >= 1; }, 10000));
        cameras.clear();
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            CSiteInfo* camera = nullptr;
            if (viewers.GetAt(i, &tile) && tile && tile->GetCellIndex() != -1
                && m_doc->GetDeviceManager().FindChannel(tile->GetDeviceID(), camera) && camera)
                cameras.push_back(camera);
        }
        ASSERT_FALSE(cameras.empty());
        for (CSiteInfo* camera : cameras)
            ASSERT_TRUE(camera->IsPlaying()) << camera->GetName().toStdString();
    };
    const auto streaming = [&](const std::vector<CSiteInfo*>& cameras) {
        QStringList names;
        for (CSiteInfo* camera : cameras)
            if (camera->IsPlaying() && !viewers.HasDevice(camera->GetFullID()))
                names << camera->GetName();
        return names.join(QLatin1Char(',')).toStdString();
    };

    std::vector<CSiteInfo*> cameras;
    ASSERT_NO_FATAL_FAILURE(showWallA(cameras));
    Tree().setCurrentItem(Tree().Root());
    QApplication::processEvents();
    EXPECT_EQ(viewers.GetCount(), 0);
    EXPECT_EQ(streaming(cameras), "") << "after the root was selected";

    for (int tab : { kRibbonTabLiveview, kRibbonTabEmap, kRibbonTabPlayback }) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(Ribbon().SelectTab(kRibbonTabVideoWall));
        QApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(showWallA(cameras));
        ASSERT_TRUE(Ribbon().SelectTab(tab));
        QApplication::processEvents();
        EXPECT_EQ(streaming(cameras), "") << "playing with no tile";
    }
}
