#pragma once

// The grid of cells for every layout of more than one cell: nested splitters built from a split
// tree, cells numbered in reading order across the whole layout, splitters kept proportional to
// the grid when the view is resized. n x n grids are the plain case of the same tree.

#include "liveview/LayoutCells.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CCellPane;
class CMySplitterWnd;
class CViewPageInfo;

// The view's copy of one split node with the splitter built from it.
struct CSplitViewNode {
    GridRect Rect;
    std::vector<int> ColumnEdges;
    std::vector<int> RowEdges;
    int Square = 0;
    std::vector<std::pair<int, int>> Panes; // (column, row) of each cell pane, creation order
    CMySplitterWnd* Splitter = nullptr; // owned by the widget tree
};

class CSplitterView : public QWidget {
    Q_OBJECT
public:
    using PaneFactory = std::function<CCellPane*(QWidget* parent)>;
    // Turns a position in reading order into the cell index (the live view adds its page).
    using CellIndexOf = std::function<int(int position)>;

    static constexpr int kNextPageId = 404;
    static constexpr int kPreviousPageId = 405;

    CSplitterView(const SplitTree& tree, PaneFactory factory, CellIndexOf cellIndexOf = {},
        QWidget* parent = nullptr);
    ~CSplitterView() override;

    // Every pane whose cell index equals the given one shows the device. Always true.
    bool ShowDeviceInCell(int cellIndex, const QString& deviceKey, bool flag);
    void OnInitialUpdate();
    // Renumbers the cells (after a page change).
    void NumberCells();

    void SetPageInfo(CViewPageInfo* pages) { m_pages = pages; }
    const std::vector<std::unique_ptr<CSplitViewNode>>& Nodes() const { return m_nodes; }
    // Cells in reading order with their rectangles in view coordinates.
    std::vector<CCellPane*> CellsInReadingOrder() const;
    QAbstractButton* NextPageButton() const { return m_next; }
    QAbstractButton* PreviousPageButton() const { return m_prev; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CMySplitterWnd* BuildSplitter(QWidget* parent, const CSplitNode& node);
    void LayoutSplitters();

    std::vector<std::unique_ptr<CSplitViewNode>> m_nodes;
    PaneFactory m_factory;
    CellIndexOf m_cellIndexOf;
    bool m_bInitialUpdate = false;
    CViewPageInfo* m_pages = nullptr;
    QPointer<QAbstractButton> m_next;
    QPointer<QAbstractButton> m_prev;
};
