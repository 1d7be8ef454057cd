/*
 * Checks that a split tree built from layout cells turns into nested splitters with the right cell
 * sizes and numbers. Each layout goes from CLayoutCells through TreeOf into a CSplitterView, which
 * is resized and shown before its rectangles are read. Further tests cover an empty tree,
 * assigning a device to a numbered cell, and the size arithmetic of the splitter itself. The last
 * one saves pictures of two layouts.
 */
#include "liveview/SplitterView.h"
#include "liveview/CellPane.h"
#include "liveview/LayoutCells.h"
#include "liveview/MySplitterWnd.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

namespace {

// Describes a cell at column x, row y of an n by n grid, spanning w columns and h rows.
// SplitCell(0, 0, 3, 2, 3) covers the two left columns of a 3 x 3 grid over its full height.
LAYOUT_CELL SplitCell(int x, int y, int n, int w = 1, int h = 1)
{
    LAYOUT_CELL c(x, y, n);
    c.Width = w;
    c.Height = h;
    return c;
}

SplitTree TreeOf(const CLayoutCells& cells)
{
    SplitTree tree;
    cells.BuildLayoutSplitTree(tree);
    return tree;
}

// Cell rectangles in view coordinates, by cell index.
std::map<int, QRect> CellRects(const CSplitterView& view)
{
    // Keyed by index, so two cells with the same number would collapse into one entry; the size
    // checks in the tests therefore also prove that the numbers are distinct.
    std::map<int, QRect> out;
    for (CCellPane* c : view.CellsInReadingOrder())
        out[c->GetCellIndex()] = QRect(c->mapTo(&view, QPoint(0, 0)), c->size());
    return out;
}

} // namespace

TEST(SplitterView, StandardGridNumbersRowByRow)
{
    CLayoutCells g;
    g.MakeGrid(3);
    CSplitterView view(TreeOf(g), {});
    // A plain grid needs no nesting, so a single splitter holds all nine cells.
    ASSERT_EQ(view.Nodes().size(), 1u);
    view.resize(900, 800);
    view.show();
    const auto rects = CellRects(view);
    ASSERT_EQ(rects.size(), 9u);
    // Rows of ideal height 800/3 - 4 = 262 with 4-pixel bars; the last row takes the rest.
    EXPECT_EQ(view.Nodes()[0]->Splitter->RowIdeal(0), 262);
    // Columns follow the same sum as the rows: 900/3 - 4 = 296 plus a 4-pixel bar puts the next
    // one at 300. The last cell starts at 600, 532 and takes the remaining 300 x 268.
    EXPECT_EQ(rects.at(0), QRect(0, 0, 296, 262));
    EXPECT_EQ(rects.at(1), QRect(300, 0, 296, 262));
    EXPECT_EQ(rects.at(3), QRect(0, 266, 296, 262));
    EXPECT_EQ(rects.at(8), QRect(600, 532, 300, 268));
}

TEST(SplitterView, UserDefinedLayoutsNumberInReadingOrder)
{
    // Top cell two columns wide, two cells below.
    SplitTree wideTop = TreeOf(
        CLayoutCells({ SplitCell(0, 0, 2, 2, 1), SplitCell(0, 1, 2), SplitCell(1, 1, 2) }));
    CSplitterView a(wideTop, {});
    ASSERT_EQ(a.Nodes().size(), 2u);
    // The last node is the one that stacks the wide cell above the pair, two rows in one column;
    // the pair side by side takes the other node.
    EXPECT_EQ(a.Nodes().back()->Splitter->GetRowCount(), 2);
    EXPECT_EQ(a.Nodes().back()->Splitter->GetColumnCount(), 1);
    a.resize(400, 400);
    a.show();
    auto r = CellRects(a);
    EXPECT_EQ(r.at(0).top(), 0);
    EXPECT_EQ(r.at(0).width(), 400);
    EXPECT_LT(r.at(1).left(), r.at(2).left());

    // One tall cell on the left, three on the right: left is 0, the right ones 1..3 top down.
    SplitTree tall = TreeOf(CLayoutCells(
        { SplitCell(0, 0, 3, 2, 3), SplitCell(2, 0, 3), SplitCell(2, 1, 3), SplitCell(2, 2, 3) }));
    CSplitterView b(tall, {});
    b.resize(300, 300);
    b.show();
    r = CellRects(b);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r.at(0).left(), 0);
    EXPECT_EQ(r.at(0).height(), 300);
    EXPECT_LT(r.at(1).top(), r.at(2).top());
    EXPECT_LT(r.at(2).top(), r.at(3).top());
    // The tall cell spans two of three columns, about 200 of the 300 pixels, so the right-hand
    // cells begin well past the middle.
    EXPECT_GT(r.at(1).left(), 150);
}

TEST(SplitterView, EmptyTreeAndShowDeviceInCell)
{
    CSplitterView empty(SplitTree {}, {});
    EXPECT_TRUE(empty.Nodes().empty());
    EXPECT_EQ(empty.NextPageButton(), nullptr);
    // A view without cells still answers true here.
    EXPECT_TRUE(empty.ShowDeviceInCell(0, QStringLiteral("cam"), false));

    CLayoutCells g;
    g.MakeGrid(2);
    // The function maps a position in the view to a cell index: the four cells get 8 to 11, and
    // index 9 is the second position.
    CSplitterView view(TreeOf(g), {}, [](int position) { return position + 8; });
    EXPECT_TRUE(view.ShowDeviceInCell(9, QStringLiteral("nvr/2"), true));
    const auto cells = view.CellsInReadingOrder();
    EXPECT_EQ(cells[1]->GetCellIndex(), 9);
    EXPECT_EQ(cells[1]->AssignedDevice(), QStringLiteral("nvr/2"));
    EXPECT_TRUE(cells[0]->AssignedDevice().isEmpty());
    ASSERT_NE(view.NextPageButton(), nullptr);
    // isVisibleTo tells whether the button would show if the view did, so the view need not be
    // shown for this check.
    EXPECT_FALSE(view.NextPageButton()->isVisibleTo(&view));
}

TEST(SplitterView, SplitterTrackerAndSpans)
{
    // The tracker reaches one pixel beyond the bar on every side: left 10 becomes 9 and width 4
    // becomes 6.
    EXPECT_EQ(CMySplitterWnd::TrackerRect(QRect(10, 0, 4, 100)), QRect(9, -1, 6, 102));
    // A size smaller than the ideal sizes never gives a pane a negative size.
    for (auto [pos, size] : CMySplitterWnd::Spans({ 100, 100, 100 }, 50))
        EXPECT_GE(size, 0) << pos;
}

TEST(SplitterView, Screenshots)
{
    CLayoutCells merged;
    merged.MakeGrid(3);
    // In a 300 x 300 area each cell is 100 pixels, so the two points fall in the top-left and the
    // centre cell and the selection spans a 2 x 2 block.
    merged.MergeSelection(QRect(0, 0, 300, 300), { 50, 50 }, { 150, 150 });
    CLayoutCells grid4;
    grid4.MakeGrid(4);
    for (auto [name, cells] : { std::pair { "merged-3x3", &merged }, { "grid-4x4", &grid4 } }) {
        CSplitterView view(TreeOf(*cells), {});
        view.resize(900, 600);
        view.show();
        // Lets pending layout and paint events run before the view is grabbed.
        QApplication::processEvents();
        const QImage shot = view.grab().toImage();
        EXPECT_EQ(shot.size(), QSize(900, 600));
        shot.save(
            vyra::test::ShotsDir() + QStringLiteral("/liveview-%1.png").arg(QLatin1String(name)));
    }
}
