/*
 * Keeps a square grid whose cells can be merged into larger rectangles, and cuts such a layout
 * into nested rows and columns. MergeCells decides by counting corners whether cells form a
 * rectangle, and FindSplitLines finds the lines that run right through a region. IsSplittable and
 * BuildSplitNodes both cut along those lines and recurse into the parts, the first only to test,
 * the second to record a tree. MergeSelection accepts a merge only if the new layout passes that
 * test. Positions are in grid units, except where UnitSize and MergeSelection deal with the
 * drawing area.
 */
#include "liveview/LayoutCells.h"

#include <QString>

#include <algorithm>
#include <numeric>

SplitTree g_LayoutSplitTree;

// The edge lists hold right and bottom edges, the region's own included, so a column starts where
// the one before it ends. With Rect from 0 to 3 and ColumnEdges 1 and 3, column 1 spans 1 to 3.
// Row and column must be valid indexes; they are not checked.
GridRect CSplitNode::Region(int row, int column) const
{
    return { column == 0 ? Rect.left : ColumnEdges[column - 1],
        row == 0 ? Rect.top : RowEdges[row - 1], ColumnEdges[column], RowEdges[row] };
}

// Only an exactly equal rectangle matches. When nothing matches, child keeps its old value.
bool CSplitNode::FindChild(const GridRect& rect, const CSplitNode** child) const
{
    const CSplitNode* found = nullptr;
    for (const CSplitNode& c : Children)
        if (c.Rect == rect)
            found = &c;
    if (!found)
        return false;
    *child = found;
    return true;
}

// Counts the childless nodes below this one, not layout cells. The node itself is left out, so a
// node without children gives 0.
int CSplitNode::CountLeaves() const
{
    int n = 0;
    for (const CSplitNode& c : Children)
        n += c.Children.empty() ? 1 : c.CountLeaves();
    return n;
}

bool CellRectsIntersect(const GridRect& a, const GridRect& b)
{
    // The comparisons are strict, so rectangles that merely share an edge do not intersect: for
    // 0..1 and 1..2 the test is 1 < 1. An empty rectangle intersects nothing.
    return std::max(a.left, b.left) < std::min(a.right, b.right)
        && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool CLayoutCells::MakeGrid(int n)
{
    cells.clear();
    // Cells are stored column by column: (0,0), (0,1) and so on down before x moves on.
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            cells.emplace_back(x, y, n);
    return true;
}

bool CLayoutCells::Assign(const CLayoutCells& other)
{
    cells = other.cells;
    for (LAYOUT_CELL& c : cells)
        c.Selected = false;
    return true;
}

static void AddCorner(std::vector<CORNER_COUNT>& tally, int x, int y)
{
    for (CORNER_COUNT& c : tally)
        if (c.x == x && c.y == y) {
            ++c.count;
            return;
        }
    tally.push_back({ x, y, 1 });
}

// Replaces the cells by one selected cell if they form a full rectangle, and leaves them unchanged
// otherwise. Only the outer corners of such a rectangle belong to a single cell; inner meeting
// points are shared by two or four. Two unit cells side by side give four single corners and pass.
// Three in an L share their inner corner three times and fail, and two cells apart give eight
// single corners and fail.
bool MergeCells(std::vector<LAYOUT_CELL>& cells)
{
    if (cells.empty())
        return false;
    std::vector<CORNER_COUNT> tally;
    for (const LAYOUT_CELL& c : cells) {
        AddCorner(tally, c.LocationX, c.LocationY);
        AddCorner(tally, c.LocationX + c.Width, c.LocationY);
        AddCorner(tally, c.LocationX, c.LocationY + c.Height);
        AddCorner(tally, c.LocationX + c.Width, c.LocationY + c.Height);
    }
    int ones = 0;
    for (const CORNER_COUNT& c : tally) {
        if (c.count == 3)
            return false;
        if (c.count == 1)
            ++ones;
    }
    if (ones != 4)
        return false;
    int minX = cells.front().LocationX, minY = cells.front().LocationY;
    for (const LAYOUT_CELL& c : cells) {
        minX = std::min(minX, c.LocationX);
        minY = std::min(minY, c.LocationY);
    }
    // The cells along the left edge add up to the height and those along the top edge to the
    // width, so the minimums must be final before this loop.
    int height = 0, width = 0;
    for (const LAYOUT_CELL& c : cells) {
        if (c.LocationX == minX)
            height += c.Height;
        if (c.LocationY == minY)
            width += c.Width;
    }
    LAYOUT_CELL merged(minX, minY, cells.front().Square);
    merged.Width = width;
    merged.Height = height;
    merged.Selected = true;
    cells.assign(1, merged);
    return true;
}

// A line at x runs through the region when the cells starting there have heights adding up to the
// region's height; rows work likewise with widths. This relies on cells that do not overlap and
// lie inside the region. The lines come out in cell order, so callers sort them.
void FindSplitLines(const std::vector<LAYOUT_CELL>& cells, const GridRect& region,
    std::vector<int>& vertical, std::vector<int>& horizontal)
{
    vertical.clear();
    horizontal.clear();
    auto listed = [](const std::vector<int>& v, int x) {
        return std::find(v.begin(), v.end(), x) != v.end();
    };
    for (const LAYOUT_CELL& cell : cells) {
        const int x = cell.LocationX;
        if (x != region.left && x != region.right && !listed(vertical, x)) {
            int sum = 0;
            for (const LAYOUT_CELL& c : cells)
                if (c.LocationX == x)
                    sum += c.Height;
            if (sum == region.Height())
                vertical.push_back(x);
        }
        const int y = cell.LocationY;
        if (y != region.top && y != region.bottom && !listed(horizontal, y)) {
            int sum = 0;
            for (const LAYOUT_CELL& c : cells)
                if (c.LocationY == y)
                    sum += c.Width;
            if (sum == region.Width())
                horizontal.push_back(y);
        }
    }
}

namespace {

// Moves the cells of remaining that intersect the region, in their order, into the result.
std::vector<LAYOUT_CELL> TakeCellsOf(std::vector<LAYOUT_CELL>& remaining, const GridRect& region)
{
    std::vector<LAYOUT_CELL> taken;
    // Kept cells are shifted forward over the gaps, which preserves their order without a second
    // list.
    auto keep = remaining.begin();
    for (auto it = remaining.begin(); it != remaining.end(); ++it) {
        if (CellRectsIntersect(it->GridRectangle(), region))
            taken.push_back(*it);
        else
            *keep++ = *it;
    }
    remaining.erase(keep, remaining.end());
    return taken;
}

} // namespace

bool IsSplittable(const std::vector<LAYOUT_CELL>& cells, const GridRect& region)
{
    if (cells.size() <= 1)
        return true;
    std::vector<int> vertical, horizontal;
    FindSplitLines(cells, region, vertical, horizontal);
    // Five cells arranged as a pinwheel in a 3 x 3 grid end here: they fill the square, yet no
    // line crosses it from side to side.
    if (vertical.empty() && horizontal.empty())
        return false;
    // The region's own far edges close the last column and row; without them the cells there would
    // never be visited.
    vertical.push_back(region.right);
    horizontal.push_back(region.bottom);
    std::sort(vertical.begin(), vertical.end());
    std::sort(horizontal.begin(), horizontal.end());
    std::vector<LAYOUT_CELL> remaining = cells;
    bool ok = true;
    int prevY = region.top;
    for (int y : horizontal) {
        int prevX = region.left;
        for (int x : vertical) {
            const GridRect sub { prevX, prevY, x, y };
            std::vector<LAYOUT_CELL> part = TakeCellsOf(remaining, sub);
            if (part.size() > 1) {
                // The part is smaller than the region because at least one line cut it, so the
                // recursion ends.
                ok = IsSplittable(part, sub);
                if (!ok)
                    return false;
            }
            if (remaining.empty())
                return true;
            prevX = x;
        }
        prevY = y;
    }
    return ok;
}

bool BuildSplitNodes(const std::vector<LAYOUT_CELL>& cells, SplitTree& out)
{
    if (cells.size() <= 1)
        return true;
    // The merge works on a copy and serves to get the bounding rectangle. Cells that do not form a
    // rectangle add no node and still return true.
    std::vector<LAYOUT_CELL> merged = cells;
    if (!MergeCells(merged))
        return true;
    const GridRect rect = merged.front().GridRectangle();
    const int square = merged.front().Square;

    std::vector<int> vertical, horizontal;
    FindSplitLines(cells, rect, vertical, horizontal);
    if (vertical.empty() && horizontal.empty())
        return false;

    // The recursion below adds to node.Children and not to out, so this reference stays valid.
    // After a false return, out may hold a partly built tree.
    CSplitNode& node = out.emplace_back();
    node.Rect = rect;
    node.Square = square;
    node.ColumnEdges = vertical;
    node.ColumnEdges.push_back(rect.right);
    node.RowEdges = horizontal;
    node.RowEdges.push_back(rect.bottom);
    std::sort(node.ColumnEdges.begin(), node.ColumnEdges.end());
    std::sort(node.RowEdges.begin(), node.RowEdges.end());
    // Split lines are distinct and inside the region, so the edge lists have no duplicates.

    std::vector<LAYOUT_CELL> remaining = cells;
    bool ok = true;
    int prevY = rect.top;
    for (int y : node.RowEdges) {
        int prevX = rect.left;
        for (int x : node.ColumnEdges) {
            const GridRect sub { prevX, prevY, x, y };
            std::vector<LAYOUT_CELL> part = TakeCellsOf(remaining, sub);
            if (part.size() > 1) {
                ok = BuildSplitNodes(part, node.Children);
                if (!ok)
                    return false;
            }
            // A single leftover cell needs no node of its own, as this node's edges already
            // describe its place.
            if (remaining.size() <= 1)
                return ok;
            prevX = x;
        }
        prevY = y;
    }
    return ok;
}

bool CLayoutCells::BuildLayoutSplitTree(SplitTree& out) const
{
    out.clear();
    // BuildSplitNodes adds nothing for one cell, so a cell filling the whole grid gets its node
    // here, with one column and one row. A lone smaller cell leaves the tree empty.
    if (cells.size() == 1) {
        const LAYOUT_CELL& c = cells.front();
        if (c.Width == c.Square && c.Height == c.Square) {
            CSplitNode node;
            node.Rect = c.GridRectangle();
            node.Square = c.Square;
            node.ColumnEdges = { node.Rect.right };
            node.RowEdges = { node.Rect.bottom };
            out.push_back(std::move(node));
        }
        return true;
    }
    return BuildSplitNodes(cells, out);
}

QSize CLayoutCells::UnitSize(const QSize& area) const
{
    if (cells.empty() || cells.front().Square <= 0)
        return { 0, 0 };
    // The division drops the remainder: an area 1000 wide with 3 columns gives units of 333.
    return { area.width() / cells.front().Square, area.height() / cells.front().Square };
}

bool CLayoutCells::MergeSelection(const QRect& area, const QPoint& p1, const QPoint& p2)
{
    const QSize unit = UnitSize(area.size());
    // Sorting the coordinates lets the drag run in any direction. Only the area's size is used, so
    // the points must be relative to its top left corner. A click without movement makes an empty
    // rectangle and selects nothing.
    const GridRect selection { std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()),
        std::max(p1.x(), p2.x()), std::max(p1.y(), p2.y()) };
    std::vector<LAYOUT_CELL> selected, unselected;
    for (LAYOUT_CELL& c : cells) {
        // The selection flags change even when the merge is refused later; the cells' places and
        // sizes do not.
        c.Selected = CellRectsIntersect(c.GetRect(unit.width(), unit.height()), selection);
        (c.Selected ? selected : unselected).push_back(c);
    }
    if (selected.size() < 2)
        return true;
    if (!MergeCells(selected))
        return false;
    std::vector<LAYOUT_CELL> candidate = unselected;
    candidate.push_back(selected.front());
    // Merging a copy of the whole candidate yields the rectangle to split, and refuses a layout
    // that does not fill one.
    std::vector<LAYOUT_CELL> bounds = candidate;
    if (!MergeCells(bounds))
        return false;
    if (!IsSplittable(candidate, bounds.front().GridRectangle()))
        return false;
    cells = std::move(candidate);
    return true;
}

bool IsValidLayout(const std::vector<LAYOUT_CELL>& cells, QString* why)
{
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (cells.empty())
        return fail(QStringLiteral("no cells"));
    const int n = cells.front().Square;
    if (n < 1 || n > 9)
        return fail(QStringLiteral("grid size %1 outside 1..9").arg(n));
    // Each unit square records the index of the cell covering it, with -1 for none. The range
    // check in the loop must come before the marking, as it keeps the index inside this list.
    std::vector<int> owner(static_cast<size_t>(n * n), -1);
    for (size_t i = 0; i < cells.size(); ++i) {
        const LAYOUT_CELL& c = cells[i];
        if (c.Square != n)
            return fail(
                QStringLiteral("cell %1 has grid size %2, not %3").arg(i).arg(c.Square).arg(n));
        if (c.LocationX < 0 || c.LocationY < 0 || c.Width < 1 || c.Height < 1
            || c.LocationX + c.Width > n || c.LocationY + c.Height > n)
            return fail(QStringLiteral("cell %1 lies outside the grid").arg(i));
        for (int y = c.LocationY; y < c.LocationY + c.Height; ++y)
            for (int x = c.LocationX; x < c.LocationX + c.Width; ++x) {
                int& o = owner[static_cast<size_t>(y * n + x)];
                if (o >= 0)
                    return fail(QStringLiteral("cells %1 and %2 overlap").arg(o).arg(i));
                o = static_cast<int>(i);
            }
    }
    // With overlaps and cells outside the grid ruled out, a square still at -1 is the one
    // remaining way to miss a full tiling.
    if (std::find(owner.begin(), owner.end(), -1) != owner.end())
        return fail(QStringLiteral("the cells leave a hole in the grid"));
    return true;
}
