/*
 * Exercises the geometry of a live view grid: building cells, merging them by a mouse drag,
 * describing the result as a tree of straight splits, and checking that a cell list is a valid
 * layout. Cells are measured in grid units, while MergeSelection takes pixels and scales them by
 * the area it is given. Merges change the grid in place and leave their selection flags behind, so
 * successive drags in one test build on each other.
 */
#include "liveview/LayoutCells.h"

#include <gtest/gtest.h>

namespace {

// The third argument is the number of units along the grid's side, not a cell number; width and
// height are in those same units.
LAYOUT_CELL Cell(int x, int y, int n, int w = 1, int h = 1)
{
    LAYOUT_CELL c(x, y, n);
    c.Width = w;
    c.Height = h;
    return c;
}

// 3x3 grid with the top-left four cells merged into one 2x2 cell.
CLayoutCells MergedTopLeft()
{
    return CLayoutCells({ Cell(0, 0, 3, 2, 2), Cell(2, 0, 3), Cell(2, 1, 3), Cell(0, 2, 3),
        Cell(1, 2, 3), Cell(2, 2, 3) });
}

} // namespace

TEST(LayoutCells, MakeGridIsColumnMajorAndOneCellTreeIsOneNode)
{
    CLayoutCells g;
    g.MakeGrid(3);
    ASSERT_EQ(g.Count(), 9);
    // The index is x * 3 + y, so cell 1 lies below cell 0 and cell 3 starts the second column. The
    // later tests rely on this: cells[4] is the centre, (1,1).
    EXPECT_EQ(g.cells[1], Cell(0, 1, 3));
    EXPECT_EQ(g.cells[3], Cell(1, 0, 3));

    CLayoutCells one;
    one.MakeGrid(1);
    SplitTree tree;
    EXPECT_TRUE(one.BuildLayoutSplitTree(tree));
    ASSERT_EQ(tree.size(), 1u);
    // A rectangle is left, top, right, bottom with the far sides exclusive. The edge lists hold
    // the far side of each column and row, so the outer border is included and 0 is not.
    EXPECT_EQ(tree[0].Rect, (GridRect { 0, 0, 1, 1 }));
    EXPECT_EQ(tree[0].ColumnEdges, std::vector<int>({ 1 }));
    EXPECT_EQ(tree[0].RowEdges, std::vector<int>({ 1 }));
}

TEST(LayoutCells, PlainGridTreeHasOneNodeWithAllEdges)
{
    CLayoutCells g;
    g.MakeGrid(4);
    SplitTree tree;
    EXPECT_TRUE(g.BuildLayoutSplitTree(tree));
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].ColumnEdges, std::vector<int>({ 1, 2, 3, 4 }));
    EXPECT_EQ(tree[0].RowEdges, std::vector<int>({ 1, 2, 3, 4 }));
    EXPECT_TRUE(tree[0].Children.empty());
}

TEST(LayoutCells, MergedThreeByThreeTree)
{
    SplitTree tree;
    EXPECT_TRUE(MergedTopLeft().BuildLayoutSplitTree(tree));
    ASSERT_EQ(tree.size(), 1u);
    const CSplitNode& root = tree[0];
    EXPECT_EQ(root.Rect, (GridRect { 0, 0, 3, 3 }));
    // A cut at 1 would go through the 2x2 cell, so only the lines at 2 cross the whole grid. They
    // leave four regions, of which two hold a single cell and need no node. The other two become
    // children, whose edges stay in coordinates of the whole grid.
    EXPECT_EQ(root.ColumnEdges, std::vector<int>({ 2, 3 }));
    EXPECT_EQ(root.RowEdges, std::vector<int>({ 2, 3 }));
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[0].Rect, (GridRect { 2, 0, 3, 2 }));
    EXPECT_EQ(root.Children[0].ColumnEdges, std::vector<int>({ 3 }));
    EXPECT_EQ(root.Children[0].RowEdges, std::vector<int>({ 1, 2 }));
    EXPECT_EQ(root.Children[1].Rect, (GridRect { 0, 2, 2, 3 }));
    EXPECT_EQ(root.Children[1].ColumnEdges, std::vector<int>({ 1, 2 }));
    EXPECT_EQ(root.Children[1].RowEdges, std::vector<int>({ 3 }));
}

TEST(LayoutCells, MergeCellsTable)
{
    struct Case {
        const char* name;
        std::vector<LAYOUT_CELL> cells;
        bool ok;
        LAYOUT_CELL merged;
    };
    // Cells merge only when they fill their bounding box. The L covers 3 of 4 units and the corner
    // pair 2 of 4, so both are refused.
    const Case cases[] = {
        { "empty", {}, false, {} },
        { "L shape", { Cell(0, 0, 3), Cell(1, 0, 3), Cell(0, 1, 3) }, false, {} },
        { "corner touch", { Cell(0, 0, 3), Cell(1, 1, 3) }, false, {} },
        { "row of two", { Cell(0, 0, 3), Cell(1, 0, 3) }, true, Cell(0, 0, 3, 2, 1) },
        { "square of four", { Cell(1, 1, 3), Cell(2, 1, 3), Cell(1, 2, 3), Cell(2, 2, 3) }, true,
            Cell(1, 1, 3, 2, 2) },
    };
    for (const Case& c : cases) {
        // MergeCells replaces the list it is given, so it works on a copy of the constant case.
        std::vector<LAYOUT_CELL> cells = c.cells;
        EXPECT_EQ(MergeCells(cells), c.ok) << c.name;
        if (c.ok) {
            ASSERT_EQ(cells.size(), 1u) << c.name;
            LAYOUT_CELL want = c.merged;
            // The merged cell comes back selected, which the table leaves out.
            want.Selected = true;
            EXPECT_EQ(cells[0], want) << c.name;
        }
    }
}

TEST(LayoutCells, MergeSelectionClickAndSingleCell)
{
    const QRect area(0, 0, 300, 300);
    CLayoutCells g;
    g.MakeGrid(3);
    // Set beforehand so that the click has a flag to clear.
    g.cells[4].Selected = true;
    // A click without dragging selects nothing and clears every flag.
    EXPECT_TRUE(g.MergeSelection(area, { 150, 150 }, { 150, 150 }));
    for (const auto& c : g.cells)
        EXPECT_FALSE(c.Selected);
    // Dragging within one cell selects it and merges nothing.
    EXPECT_TRUE(g.MergeSelection(area, { 110, 110 }, { 150, 150 }));
    EXPECT_EQ(g.Count(), 9);
    EXPECT_TRUE(g.cells[4].Selected);
}

TEST(LayoutCells, MergeSelectionRefusesNonRectangleAndKeepsSelection)
{
    const QRect area(0, 0, 300, 300);
    CLayoutCells g;
    g.MakeGrid(3);
    // With 100 px per unit the drag reaches from cell (1,1) to (2,2), so four cells become one: 9
    // - 4 + 1 = 6.
    ASSERT_TRUE(g.MergeSelection(area, { 150, 150 }, { 250, 250 })); // bottom-right 2x2
    ASSERT_EQ(g.Count(), 6);
    const auto before = g.cells;
    // This drag touches three single cells and the merged 2x2 one. Together they cover 7 of the 9
    // units in their bounding box, so the merge is refused, but those four cells stay selected.
    EXPECT_FALSE(g.MergeSelection(area, { 50, 50 }, { 150, 150 }));
    ASSERT_EQ(g.Count(), 6);
    int selected = 0;
    for (size_t i = 0; i < g.cells.size(); ++i) {
        EXPECT_EQ(g.cells[i].LocationX, before[i].LocationX);
        selected += g.cells[i].Selected;
    }
    EXPECT_EQ(selected, 4);
}

TEST(LayoutCells, PinwheelLastBladeIsRefused)
{
    const QRect area(0, 0, 300, 300);
    CLayoutCells g;
    g.MakeGrid(3);
    // Unit is 100 px; each drag spans the centres of the cells of one blade.
    EXPECT_TRUE(g.MergeSelection(area, { 50, 40 }, { 150, 60 })); // 2x1 at (0,0)
    EXPECT_TRUE(g.MergeSelection(area, { 240, 50 }, { 260, 150 })); // 1x2 at (2,0)
    EXPECT_TRUE(g.MergeSelection(area, { 150, 240 }, { 250, 260 })); // 2x1 at (1,2)
    const int before = g.Count();
    // The fourth blade is a proper rectangle, yet it would close the last straight line across the
    // grid, y = 2. The lines x = 1, x = 2 and y = 1 are already blocked by the other blades, so no
    // split tree could describe the result.
    EXPECT_FALSE(g.MergeSelection(area, { 40, 150 }, { 60, 250 })); // 1x2 at (0,1)
    EXPECT_EQ(g.Count(), before);
}

TEST(LayoutCells, MergeAllGivesOneFullCell)
{
    CLayoutCells g;
    g.MakeGrid(4);
    EXPECT_TRUE(g.MergeSelection(QRect(0, 0, 400, 400), { 1, 1 }, { 399, 399 }));
    ASSERT_EQ(g.Count(), 1);
    // The merged cell still counts in units of the 4x4 grid, so its width is 4 and not 1.
    EXPECT_EQ(g.cells[0].Width, 4);
    SplitTree tree;
    g.BuildLayoutSplitTree(tree);
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].ColumnEdges.size(), 1u);
}

TEST(LayoutCells, ZeroSquareSelectsNothing)
{
    // A grid of zero units has no unit size to divide by. The size is reported as 0x0, and even a
    // drag over the whole area succeeds without selecting anything.
    CLayoutCells g({ Cell(0, 0, 0) });
    EXPECT_EQ(g.UnitSize(QSize(100, 100)), QSize(0, 0));
    EXPECT_TRUE(g.MergeSelection(QRect(0, 0, 100, 100), { 0, 0 }, { 99, 99 }));
    EXPECT_FALSE(g.cells[0].Selected);
}

TEST(LayoutCells, ValidityTable)
{
    CLayoutCells grid;
    grid.MakeGrid(2);
    struct Case {
        const char* name;
        std::vector<LAYOUT_CELL> cells;
        bool valid;
    };
    // The cell of "square 10" fills its grid exactly, so its size alone makes it invalid. In
    // "mixed squares" the two strips would cover a 2x2 grid, but they disagree on the units per
    // side.
    const Case cases[] = {
        { "grid", grid.cells, true },
        { "merged", MergedTopLeft().cells, true },
        { "square 0", { Cell(0, 0, 0) }, false },
        { "square 10", { Cell(0, 0, 10, 10, 10) }, false },
        { "outside", { Cell(0, 0, 1), Cell(1, 0, 1) }, false },
        { "overlap", { Cell(0, 0, 2, 2, 2), Cell(1, 1, 2) }, false },
        { "hole", { Cell(0, 0, 2), Cell(1, 0, 2), Cell(0, 1, 2) }, false },
        { "mixed squares", { Cell(0, 0, 2, 2, 1), Cell(0, 1, 3, 2, 1) }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidLayout(c.cells), c.valid) << c.name;
}

TEST(LayoutCells, IntersectIsStrict)
{
    // Rectangles that only share the edge x = 1 do not intersect, so neighbouring cells are no
    // overlap. A rectangle of zero width meets nothing, even inside another.
    EXPECT_FALSE(CellRectsIntersect({ 0, 0, 1, 1 }, { 1, 0, 2, 1 }));
    EXPECT_FALSE(CellRectsIntersect({ 0, 0, 0, 5 }, { 0, 0, 5, 5 }));
    EXPECT_TRUE(CellRectsIntersect({ 0, 0, 2, 2 }, { 1, 1, 3, 3 }));
}
