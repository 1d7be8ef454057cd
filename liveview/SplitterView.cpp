/*
 * Turns a split tree into nested splitter widgets with a cell pane in each undivided region, and
 * passes devices, cell numbers and sizes on to them. The constructor builds everything depth first
 * and leaves one entry per splitter in m_nodes, which the later methods walk. Each entry lists its
 * own cell panes as (column, row), while the splitter is asked for a pane by (row, column). Edges
 * are kept in grid units and become pixels only on a resize. OnInitialUpdate has to be called
 * separately, after construction.
 */
#include "liveview/SplitterView.h"

#include "liveview/CellPane.h"
#include "liveview/MySplitterWnd.h"
#include "liveview/ViewPageInfo.h"

#include <QToolButton>

#include <algorithm>

CSplitterView::CSplitterView(
    const SplitTree& tree, PaneFactory factory, CellIndexOf cellIndexOf, QWidget* parent)
    : QWidget(parent)
    , m_factory(std::move(factory))
    , m_cellIndexOf(std::move(cellIndexOf))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // An empty tree leaves the view without nodes and without page buttons, which is why the
    // resize code tests both.
    if (tree.empty())
        return;
    BuildSplitter(this, tree.front());

    // The page buttons belong to the paged live view; this view never shows them itself.
    QWidget* host = parentWidget() ? parentWidget() : this;
    // With a parent, the buttons are the view's siblings rather than its children, so the
    // destructor has to delete them itself.
    auto makeButton = [&](int id, const QString& text) {
        auto* b = new QToolButton(host);
        b->setObjectName(QString::number(id));
        b->setText(text);
        b->setGeometry(10, 10, 90, 90);
        b->hide();
        return b;
    };
    m_next = makeButton(kNextPageId, QStringLiteral(">"));
    m_prev = makeButton(kPreviousPageId, QStringLiteral("<"));
    // m_pages is tested at the click, because SetPageInfo can only be called once the view exists.
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_pages)
            m_pages->NextPage();
    });
    connect(m_prev, &QAbstractButton::clicked, this, [this] {
        if (m_pages)
            m_pages->PreviousPage();
    });
    NumberCells();
}

CSplitterView::~CSplitterView()
{
    // The host may already have destroyed the buttons. The QPointers are null then, and deleting
    // null does nothing.
    delete m_next;
    delete m_prev;
}

// Calls itself for each region that is split further and adds its own node only after the loops,
// so nested nodes stand before their parent and the root is last. LayoutSplitters depends on that
// order. A root with one split region gives the list: child, root.
CMySplitterWnd* CSplitterView::BuildSplitter(QWidget* parent, const CSplitNode& node)
{
    auto viewNode = std::make_unique<CSplitViewNode>();
    viewNode->Rect = node.Rect;
    viewNode->ColumnEdges = node.ColumnEdges;
    viewNode->RowEdges = node.RowEdges;
    viewNode->Square = node.Square;
    auto* splitter = new CMySplitterWnd(
        static_cast<int>(node.RowEdges.size()), static_cast<int>(node.ColumnEdges.size()), parent);
    viewNode->Splitter = splitter;
    for (int i = 0; i < static_cast<int>(node.RowEdges.size()); ++i)
        for (int j = 0; j < static_cast<int>(node.ColumnEdges.size()); ++j) {
            const CSplitNode* child = nullptr;
            if (node.FindChild(node.Region(i, j), &child)) {
                splitter->SetPane(i, j, BuildSplitter(splitter, *child));
            } else {
                splitter->SetPane(i, j, m_factory ? m_factory(splitter) : new CCellPane(splitter));
                // Only real cells are noted, not nested splitters, so a walk over the panes of all
                // nodes meets each cell once.
                viewNode->Panes.emplace_back(j, i);
            }
        }
    m_nodes.push_back(std::move(viewNode));
    return splitter;
}

// Finds each cell's top left corner in grid units. An edge is the far side of its column or row,
// so a cell starts at the edge before it, or at the node's own Rect in the first one. With
// Rect.left 0 and ColumnEdges {2, 3}, column 1 starts at 2.
std::vector<CCellPane*> CSplitterView::CellsInReadingOrder() const
{
    struct Noted {
        int x, y;
        CCellPane* pane;
    };
    std::vector<Noted> noted;
    for (const auto& node : m_nodes)
        for (const auto& [column, row] : node->Panes)
            if (auto* pane = qobject_cast<CCellPane*>(node->Splitter->GetPane(row, column)))
                noted.push_back({ column == 0 ? node->Rect.left : node->ColumnEdges[column - 1],
                    row == 0 ? node->Rect.top : node->RowEdges[row - 1], pane });
    // Sorting by top, then left, mixes the cells of different splitters. In a 3 x 3 grid with a 2
    // x 2 cell at the top left, the order is the large cell, (2,0), (2,1), then the bottom row.
    std::stable_sort(noted.begin(), noted.end(),
        [](const Noted& a, const Noted& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::vector<CCellPane*> out;
    for (const Noted& n : noted)
        out.push_back(n.pane);
    return out;
}

void CSplitterView::NumberCells()
{
    const auto cells = CellsInReadingOrder();
    for (size_t k = 0; k < cells.size(); ++k) {
        const int position = static_cast<int>(k);
        cells[k]->SetCellIndex(m_cellIndexOf ? m_cellIndexOf(position) : position);
    }
}

bool CSplitterView::ShowDeviceInCell(int cellIndex, const QString& deviceKey, bool flag)
{
    // The search goes on after a match, since the index function may give several positions the
    // same index.
    for (const auto& node : m_nodes)
        for (const auto& [column, row] : node->Panes)
            if (auto* pane = qobject_cast<CCellPane*>(node->Splitter->GetPane(row, column)))
                if (pane->GetCellIndex() == cellIndex)
                    pane->AssignDevice(deviceKey, flag);
    return true;
}

void CSplitterView::OnInitialUpdate()
{
    if (m_bInitialUpdate)
        return;
    // Set before the panes are called, so a nested call returns at once and no pane is initialised
    // twice.
    m_bInitialUpdate = true;
    for (const auto& node : m_nodes)
        for (const auto& [column, row] : node->Panes)
            if (auto* pane = qobject_cast<CCellPane*>(node->Splitter->GetPane(row, column)))
                pane->OnInitialUpdate();
}

void CSplitterView::LayoutSplitters()
{
    const unsigned W = static_cast<unsigned>(width());
    const unsigned H = static_cast<unsigned>(height());
    if (m_nodes.empty() || H == 0)
        return;
    // Descendants come first in the list and the root last, so the root's layout places the
    // nested splitters after their rows and columns are set.
    for (const auto& node : m_nodes) {
        // At least 1, because every size below is divided by it.
        const unsigned N = static_cast<unsigned>(std::max(node->Square, 1));
        CMySplitterWnd* s = node->Splitter;
        if (s->parentWidget() == this)
            s->setGeometry(int(W * node->Rect.left / N), int(H * node->Rect.top / N),
                int(W * node->Rect.Width() / N), int(H * node->Rect.Height() / N));
        // Each row gets its share of the whole view, less the gap. With H 900, Square 3 and
        // RowEdges {2, 3}, the rows are 600 and 300 minus kGap. Multiplying before dividing keeps
        // the precision; each result is cut to whole pixels.
        int prev = node->Rect.top;
        for (size_t i = 0; i < node->RowEdges.size(); ++i) {
            s->SetRowInfo(
                int(i), int(unsigned(node->RowEdges[i] - prev) * H / N) - CMySplitterWnd::kGap, 0);
            prev = node->RowEdges[i];
        }
        prev = node->Rect.left;
        // At width 0 the columns keep their previous widths.
        if (W > 0)
            for (size_t j = 0; j < node->ColumnEdges.size(); ++j) {
                s->SetColumnInfo(int(j),
                    int(unsigned(node->ColumnEdges[j] - prev) * W / N) - CMySplitterWnd::kGap, 0);
                prev = node->ColumnEdges[j];
            }
        s->RecalcLayout();
    }
}

// Each button is 30 x 50, centred in height and one pixel from its side of the view.
void CSplitterView::resizeEvent(QResizeEvent*)
{
    const int h = height();
    if (m_next)
        m_next->setGeometry(width() - 31, h / 2 - 25, 30, 50);
    if (m_prev)
        m_prev->setGeometry(1, h / 2 - 25, 30, 50);
    LayoutSplitters();
}
