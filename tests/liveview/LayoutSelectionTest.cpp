/*
 * Checks how choosing a layout for a tab changes the cell count, the layout key, the split tree
 * and the page shown. The selection pushes cells per page into the page state, while the page
 * state asks the recording host for a tab's layout and the host passes that question back to the
 * selection. Both directions must be connected before a layout is selected. The layout list and
 * the chosen keys are globals, so they are reset before each test.
 */
#include "liveview/LayoutSelection.h"
#include "liveview/CustomLayout.h"
#include "liveview/LiveviewHost.h"
#include "liveview/ViewPageInfo.h"
#include "tests/common/RecordingLiveviewHost.h"

#include <gtest/gtest.h>

namespace {

class LayoutSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The frame as the page state sees it: a current tab and the layout selection.
        frame.tabLayout = [this](int tab) { return selection.GetTabLayout(tab); };
        pages.SetHost(&frame);
        selection.SetPageInfo(&pages);
        g_CustomLayouts.clear();
        g_strLayoutKey = QStringLiteral("8");
        g_strLiveviewCustomLayout.clear();
        g_strGroupCustomLayout.clear();
    }
    void TearDown() override { g_CustomLayouts.clear(); }

    // Declared ahead of frame and therefore destroyed after it, as the frame's tabLayout callback
    // reads this member.
    CLayoutSelection selection;
    vyra::test::RecordingLiveviewHost frame;
    CViewPageInfo pages;
};

} // namespace

TEST_F(LayoutSelectionTest, PageStepTable)
{
    struct Case {
        int tab, n;
        // A repeated last entry shows that NextPage stops at the last page. The liveview rows fit
        // 64 cells rounded up to whole pages: 3 x 3 gives 9 per page, so 8 pages, the last being
        // 7. The playback rows fit 16 cells: 3 x 3 needs 2 pages.
        std::vector<int> pages; // pages reached by repeated NextPage
    };
    const Case cases[] = {
        { kTabLiveview, 4, { 1, 2, 3, 3 } },
        { kTabLiveview, 8, { 0, 0 } },
        { kTabLiveview, 3, { 1, 2, 3, 4, 5, 6, 7, 7 } },
        { kTabPlayback, 2, { 1, 2, 3, 3 } },
        { kTabPlayback, 3, { 1, 1 } },
    };
    for (const Case& c : cases) {
        // Each case gets a new page state, so no page carries over from the case before. The
        // selection has to point to it before SelectLayout, which hands over the cells per page
        // that NextPage steps by.
        CViewPageInfo p;
        p.SetHost(&frame);
        selection.SetPageInfo(&p);
        frame.tab = c.tab;
        selection.SelectLayout(c.tab, c.n);
        p.ResetCurrentPage(c.tab, true);
        std::vector<int> got;
        for (size_t i = 0; i < c.pages.size(); ++i)
            got.push_back(p.NextPage());
        EXPECT_EQ(got, c.pages) << c.tab << " " << c.n;
    }
}

TEST_F(LayoutSelectionTest, PreviousPageIsRememberedAcrossTabs)
{
    selection.SelectLayout(kTabLiveview, 2);
    pages.NextPage();
    pages.NextPage();
    EXPECT_EQ(pages.PreviousPage(), 1);
    // Three steps reach pages 1, 2 and 1, yet the argument stays 1, so it is not the page number.
    // Selecting the layout adds no call of its own.
    EXPECT_EQ(frame.Calls(QStringLiteral("OnChooseView")),
        QStringList({ "OnChooseView 1", "OnChooseView 1", "OnChooseView 1" }));
    pages.ResetCurrentPage(kTabVideoWall, false);
    EXPECT_EQ(pages.GetCurrentPage(), 0);
    // With false, the tab returns to the page it was left on: liveview is back on 1 after the wall
    // showed 0.
    pages.ResetCurrentPage(kTabLiveview, false);
    EXPECT_EQ(pages.GetCurrentPage(), 1);
    // The index counts from the first cell of the tab's own page: liveview is on page 1 with 4
    // cells per page, so 1 * 4 + 2 = 6. Playback is still on page 0, which leaves 2.
    EXPECT_EQ(pages.CellIndexOf(2, kTabLiveview), 6);
    EXPECT_EQ(pages.CellIndexOf(2, kTabPlayback), 2);
}

TEST_F(LayoutSelectionTest, CellsPerPageKeepsFirstCellOnScreen)
{
    selection.SelectLayout(kTabLiveview, 2);
    for (int i = 0; i < 3; ++i)
        pages.NextPage();
    ASSERT_EQ(pages.GetCurrentPage(), 3);
    // Page 3 of a 2 x 2 layout starts at cell 12. With 16 cells per page that cell lies on page 12
    // / 16 = 0.
    pages.SetCellsPerPage(16);
    EXPECT_EQ(pages.GetCurrentPage(), 0);
    // A count of zero is ignored, and the stored 16 stays.
    pages.SetCellsPerPage(0);
    EXPECT_EQ(pages.StoredCellsPerPage(), 16);
}

TEST_F(LayoutSelectionTest, SelectLayoutTable)
{
    // (106, 0) with a missing user-defined layout falls back to 8 x 8.
    g_strLiveviewCustomLayout = QStringLiteral("missing_GUID");
    // Layout 0 means the user-defined one whose key is in g_strLiveviewCustomLayout. The list is
    // empty here, so the lookup fails.
    selection.SelectLayout(kTabLiveview, 0);
    EXPECT_EQ(selection.m_nLiveviewLayout, 8);
    EXPECT_EQ(g_strLayoutKey, QStringLiteral("8"));
    EXPECT_EQ(selection.m_nCellCount, 64);
    EXPECT_EQ(pages.StoredCellsPerPage(), 64);
    EXPECT_EQ(pages.GetLivePage(), 0);

    // (106, 1) keeps key and page; (106, 3) resets them.
    pages.SetLivePage(5);
    selection.SelectLayout(kTabLiveview, 1);
    EXPECT_EQ(pages.StoredCellsPerPage(), 1);
    EXPECT_EQ(pages.GetLivePage(), 5);
    EXPECT_EQ(g_strLayoutKey, QStringLiteral("8"));
    selection.SelectLayout(kTabLiveview, 3);
    EXPECT_EQ(pages.GetLivePage(), 0);
    EXPECT_EQ(g_strLayoutKey, QStringLiteral("3"));
    ASSERT_EQ(g_LayoutSplitTree.size(), 1u);
    EXPECT_EQ(g_LayoutSplitTree[0].ColumnEdges.size(), 3u);

    // (137, 0): an empty grid.
    CViewPageInfo fresh;
    // This page state has held no layout yet, so the zero expected below cannot be confused with
    // counts left by the liveview steps.
    fresh.SetHost(&frame);
    selection.SetPageInfo(&fresh);
    selection.SelectLayout(kTabPlayback, 0);
    EXPECT_EQ(selection.m_nCellCount, 0);
    EXPECT_EQ(fresh.StoredCellsPerPage(), 0);
    EXPECT_EQ(fresh.GetPlaybackPage(), 0);
    EXPECT_EQ(g_strLayoutKey, QStringLiteral("0"));
    EXPECT_TRUE(g_LayoutSplitTree.empty());

    // The e-map tab has no layouts.
    selection.SelectLayout(kTabEmap, 4);
    EXPECT_EQ(g_strLayoutKey, QStringLiteral("0"));
    EXPECT_EQ(selection.m_nCellCount, 0);
}

TEST_F(LayoutSelectionTest, UserDefinedLayoutIsTakenOrRefusedWhenDamaged)
{
    CLayoutCells cells;
    cells.MakeGrid(2);
    cells.cells.pop_back(); // a hole
    g_CustomLayouts.push_back(std::make_unique<CCustomLayout>(
        QStringLiteral("Broken"), QStringLiteral("b_GUID"), cells, QStringLiteral("admin")));
    CLayoutCells good;
    good.MakeGrid(3);
    // On a 300 x 300 area each cell of the 3 x 3 grid is 100 wide and high. The drag from (50, 50)
    // to (150, 150) touches columns 0 and 1 and rows 0 and 1, so four cells become one: 9 - 4 + 1
    // = 6.
    good.MergeSelection(QRect(0, 0, 300, 300), { 50, 50 }, { 150, 150 });
    g_CustomLayouts.push_back(std::make_unique<CCustomLayout>(
        QStringLiteral("Six"), QStringLiteral("s_GUID"), good, QStringLiteral("admin")));

    g_strLiveviewCustomLayout = QStringLiteral("s_GUID");
    selection.SelectLayout(kTabLiveview, 0);
    EXPECT_EQ(g_strLayoutKey, QStringLiteral("s_GUID"));
    EXPECT_EQ(selection.m_nCellCount, 6);
    EXPECT_EQ(selection.m_nLiveviewLayout, 0);
    EXPECT_EQ(pages.GetCellsPerPage(), 6);

    // This key is in the list, but its three cells do not fill the 2 x 2 grid. It ends in the same
    // 8 x 8 fallback as a missing key.
    g_strLiveviewCustomLayout = QStringLiteral("b_GUID");
    selection.SelectLayout(kTabLiveview, 0);
    EXPECT_EQ(g_strLayoutKey, QStringLiteral("8"));
    EXPECT_EQ(selection.m_nCellCount, 64);
}

TEST_F(LayoutSelectionTest, GroupAndWallModesUseTheirHooks)
{
    bool inDeviceTree = false, wallItem = false, groupItem = false;
    int groupUpdates = 0, wallSends = 0, wallStores = 0, seqUpdates = 0;
    // The hooks hold references to the locals above, so flipping a flag later changes the answer
    // without installing them again. The selection outlives this test body, so nothing may call
    // the hooks after it returns.
    LayoutSelectionHooks hooks;
    hooks.devicePaneExists = [] { return true; };
    hooks.selectionInDeviceTree = [&] { return inDeviceTree; };
    hooks.groupItemSelected = [&] { return groupItem; };
    hooks.wallLayoutItemSelected = [&] { return wallItem; };
    hooks.updateGroupLayout = [&](const CLayoutCells&) { ++groupUpdates; };
    hooks.sendMonitorLayout = [&](const CLayoutCells&) { ++wallSends; };
    hooks.storeMonitorCells = [&](const CLayoutCells&) { ++wallStores; };
    hooks.updateWallSequenceLayout = [&](const CLayoutCells&) { ++seqUpdates; };
    selection.SetHooks(hooks);

    g_strLayoutKey = QStringLiteral("5");
    // The device pane exists and the selection is outside the device tree, so the liveview tab's
    // choice goes to the group layout and the layout key stays untouched.
    selection.SelectLayout(kTabLiveview, 2); // group mode
    EXPECT_EQ(selection.m_nGroupLayout, 2);
    EXPECT_EQ(groupUpdates, 1);
    EXPECT_EQ(g_strLayoutKey, QStringLiteral("5"));
    // Unlike liveview mode, a missing group layout has no 8 x 8 fallback: the key takes the
    // unknown name and the group is not updated.
    g_strGroupCustomLayout = QStringLiteral("nope");
    selection.SelectLayout(kTabLiveview, 0);
    EXPECT_EQ(g_strLayoutKey, QStringLiteral("nope"));
    EXPECT_EQ(groupUpdates, 1);

    // GetTabLayout answers the group layout while a group item is selected, whatever the tree.
    inDeviceTree = true;
    // The 4 differs from the group layout, which the selection above left at 0, so the two answers
    // below show which value was returned.
    selection.m_nLiveviewLayout = 4;
    EXPECT_EQ(selection.GetTabLayout(kTabLiveview), 4);
    groupItem = true;
    EXPECT_EQ(selection.GetTabLayout(kTabLiveview), 0);

    // With notification off the wall tab still takes the layout, 4 x 4 = 16 cells, but nothing is
    // sent or stored.
    selection.m_bNotifyWall = false;
    selection.SelectLayout(kTabVideoWall, 4);
    EXPECT_EQ(selection.m_nCellCount, 16);
    EXPECT_EQ(wallSends + wallStores, 0);
    selection.m_bNotifyWall = true;
    selection.SelectLayout(kTabVideoWall, 2);
    EXPECT_EQ(wallSends, 1);
    EXPECT_EQ(wallStores, 1);
    // With a wall layout item selected, the choice goes to the wall sequence layout, and
    // GetTabLayout then answers from there.
    wallItem = true;
    selection.SelectLayout(kTabVideoWall, 3);
    EXPECT_EQ(selection.m_nWallSequenceLayout, 3);
    EXPECT_EQ(selection.GetTabLayout(kTabVideoWall), 3);
    EXPECT_EQ(seqUpdates, 1);
}
