// The views of the client area.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "liveview/CellPane.h"
#include "liveview/LayoutCells.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewPageInfo.h"

#include <QLayout>

namespace vyra {

// Switches the view in the client area: kind 3 hands over to the map, kind 1 empties the central
// layout and builds the live view anew from g_LayoutSplitTree.
void CMainFrame::OnChooseView(int view)
{
    if (view == 3) {
        ShowGoogleMapView();
        return;
    }
    if (view != 1 || !centralWidget())
        return;
    QLayout* layout = centralWidget()->layout();
    // The old view goes first; the tiles live in the document and outlive it.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // takeAt gives up ownership of the item, hence the delete below. The widget goes through
        // deleteLater, so an event handler of its own that is still running can finish.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // An empty split tree stands for a single cell, which fills the area without a grid.
    if (g_LayoutSplitTree.empty()) {
        auto* cell = new CCellPane(centralWidget());
        cell->setProperty("vyraDocumentView", true);
        cell->SetCellIndex(0);
        layout->addWidget(cell);
        return;
    }
    CVyraClientDoc* doc = Document();
    CViewPageInfo* pages = doc ? &doc->GetPageInfo() : nullptr;
    auto* grid = new CSplitterView(
        g_LayoutSplitTree,
        [](QWidget* parent) {
            auto* cell = new CCellPane(parent);
            cell->setProperty("vyraDocumentView", true);
            return cell;
        },
        [pages](int position) {
            // Without a document the grid position itself serves as the cell index. The captured
            // pointer leads into the document, which therefore has to outlive the grid.
            return pages ? pages->CellIndexOf(position, kRibbonTabLiveview) : position;
        },
        centralWidget());
    grid->SetPageInfo(pages);
    layout->addWidget(grid);
    grid->OnInitialUpdate();
}

} // namespace vyra
