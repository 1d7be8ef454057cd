#pragma once

// Cells of a user-defined layout on an N x N grid, the editor's merge, and the split tree that
// turns a cell list into nested grids of columns and rows. Coordinates are grid units unless a
// function says pixels. User-interface thread only.

#include <QRect>

class QPainter;

#include <vector>

// A rectangle in grid units or pixels: left/top inclusive, right/bottom exclusive.
struct GridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const GridRect&) const = default;
};

struct LAYOUT_CELL {
    int LocationX = 0;
    int LocationY = 0;
    int Square = 0;
    int Width = 1;
    int Height = 1;
    bool Selected = false;

    LAYOUT_CELL() = default;
    LAYOUT_CELL(int x, int y, int square)
        : LocationX(x)
        , LocationY(y)
        , Square(square)
    {
    }

    GridRect GetRect(int unitWidth, int unitHeight) const
    {
        return { LocationX * unitWidth, LocationY * unitHeight, (LocationX + Width) * unitWidth,
            (LocationY + Height) * unitHeight };
    }
    GridRect GridRectangle() const { return GetRect(1, 1); }
    bool operator==(const LAYOUT_CELL&) const = default;
};

// Tally entry of MergeCells: a corner point and how many cells have it as a corner.
struct CORNER_COUNT {
    int x = 0;
    int y = 0;
    int count = 1;
};

class CSplitNode {
public:
    GridRect Rect;
    std::vector<int> ColumnEdges; // right edge of each column, ascending
    std::vector<int> RowEdges; // bottom edge of each row, ascending
    int Square = 0;
    std::vector<CSplitNode> Children; // regions of two or more cells, row-major

    // The region of column j and row i.
    GridRect Region(int row, int column) const;
    // The last child whose Rect equals the rectangle.
    bool FindChild(const GridRect& rect, const CSplitNode** child) const;
    int CountLeaves() const;
};

using SplitTree = std::vector<CSplitNode>;

class CLayoutCells {
public:
    std::vector<LAYOUT_CELL> cells;

    CLayoutCells() = default;
    explicit CLayoutCells(std::vector<LAYOUT_CELL> c)
        : cells(std::move(c))
    {
    }

    int Count() const { return static_cast<int>(cells.size()); }
    bool IsEmpty() const { return cells.empty(); }

    // n x n cells, column-major: (0,0), (0,1), ..., (1,0), ...
    bool MakeGrid(int n);
    // Copies position and size of the other list's cells; none selected.
    bool Assign(const CLayoutCells& other);
    void RemoveAll() { cells.clear(); }

    // The editor's merge of the cells that the dragged rectangle touches (pixels within area).
    // False when the area is illegal: the cells do not form a rectangle or the merged layout
    // could not be cut by straight lines.
    bool MergeSelection(const QRect& area, const QPoint& p1, const QPoint& p2);

    // Replaces out by the split tree of these cells.
    bool BuildLayoutSplitTree(SplitTree& out) const;

    // The unit size used to draw the cells into an area of the given pixel size; {0, 0} when the
    // list is empty or its square is not positive.
    QSize UnitSize(const QSize& area) const;

    // Draws the cells into an area of that pixel size at the painter's origin: black cells with
    // 1-pixel borders in the button-face colour, red borders on selected cells (LayoutCellsDraw).
    void Draw(QPainter& painter, const QSize& area) const;
};

bool CellRectsIntersect(const GridRect& a, const GridRect& b);
// Replaces the cells by one selected cell when they form a rectangle.
bool MergeCells(std::vector<LAYOUT_CELL>& cells);
void FindSplitLines(const std::vector<LAYOUT_CELL>& cells, const GridRect& region,
    std::vector<int>& vertical, std::vector<int>& horizontal);
bool IsSplittable(const std::vector<LAYOUT_CELL>& cells, const GridRect& region);
bool BuildSplitNodes(const std::vector<LAYOUT_CELL>& cells, SplitTree& out);

// Checks a stored cell list before it is used: square 1..9, every cell inside the square with a
// positive size, no overlap, no hole. An invalid list must never reach the views.
bool IsValidLayout(const std::vector<LAYOUT_CELL>& cells, QString* why = nullptr);

// The split tree of the layout now shown (empty or one root).
extern SplitTree g_LayoutSplitTree;
