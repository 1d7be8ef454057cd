// The views of the client area: the live-view grids of the Liveview, Playback and Video Wall
// tabs, and the views other parts register (the picture map, the map page).
#include "mainframe/live/LiveController.h"

#include "liveview/CustomLayout.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/layouts/ISequences.h"
#include "mainframe/maps/IMaps.h"

#include "app/VyraClientDoc.h"
#include "liveview/LayoutCells.h"
#include "liveview/LivePump.h"
#include "liveview/LiveviewView.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewPageInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Trace.h"
#include "platform/ui/MessageBox.h"

#include "devices/DeviceManager.h"
#include <QElapsedTimer>
#include <QLayout>
#include <QPointer>

namespace vyra {

void LiveController::RegisterViewFactory(int kind, ViewFactory factory)
{
    m_viewFactories[kind] = std::move(factory);
}

CLiveviewView* LiveController::MakeCell(QWidget* parent)
{
    return new CLiveviewView(static_cast<ILiveviewHost*>(this), parent);
}

QWidget* LiveController::MakeLiveGrid(int tab, bool single)
{
    CVyraClientDoc* doc = m_frame.Document();
    CViewPageInfo* pages = doc ? &doc->GetPageInfo() : nullptr;
    if (single) {
        CLiveviewView* cell = MakeCell(m_frame.ClientArea());
        cell->SetCellIndex(0);
        cell->setEnabled(m_frame.IsUserInterfaceOn());
        return cell;
    }
    auto* grid = new CSplitterView(
        g_LayoutSplitTree, [this](QWidget* parent) -> CCellPane* { return MakeCell(parent); },
        [pages, tab](int position) { return pages ? pages->CellIndexOf(position, tab) : position; },
        m_frame.ClientArea());
    grid->SetPageInfo(pages);
    grid->setProperty("vyraDocumentView", true);
    // A grid made while the interface is off (a tour step, the joystick) is off as well.
    grid->setEnabled(m_frame.IsUserInterfaceOn());
    return grid;
}

void LiveController::SwitchToEmapView()
{
    CVyraClientDoc* doc = m_frame.Document();
    m_frame.KillTimer(0);
    if (doc) {
        RefreshTileDeviceStates(false);
        doc->GetViewerManager().RemoveAll();
    }
    OnChooseView(2);
    m_links.Maps().SelectActiveMapAfterSwitch();
    m_frame.SetTimer(0, 20);
}

void LiveController::OnChooseView(int view)
{
    CVyraClientDoc* doc = m_frame.Document();
    // Once the exit is under way no view changes: its stops would meet the exit's disconnects,
    // and the grid goes with the window.
    if (!doc || !m_frame.ClientArea() || m_frame.IsClosing())
        return;
    // No pass draws into cells while they are replaced, nor while the stop workers run.
    CPumpGuard guard;
    const unsigned choice = ++m_nViewChoice;
    const int tabAtStart = m_frame.CurrentTab();

    QWidget* made = nullptr;
    if (view == 1 || view == 4 || view == 5) {
        const int tab = view == 1 ? kRibbonTabLiveview
            : view == 4           ? kRibbonTabPlayback
                                  : kRibbonTabVideoWall;
        int n = GetTabLayout(tab);
        bool single = n == 1;
        if ((n < 0 || n > 9) || (n == 0 && g_LayoutSplitTree.empty())) {
            SelectLayout(m_frame.CurrentTab() == kRibbonTabVideoWall ? kRibbonTabVideoWall
                                                                     : kRibbonTabLiveview,
                8);
            single = false;
        } else if (n == 0) {
            const CSplitNode& root = g_LayoutSplitTree.front();
            single = root.ColumnEdges.size() == 1 && root.RowEdges.size() == 1;
        }
        // The Video Wall tab shares the sequence controls: Liveview's own list comes back.
        if (view == 1)
            m_links.Sequences().FillSequenceCombos();
        if (view == 1 || view == 5) {
            QElapsedTimer spent;
            spent.start();
            m_links.DeviceWorkers().StopHiddenLiveviews();
            Trace(QStringLiteral(
                "CMainFrm::ChangeView()-- %1 delete cannot display liveview. spend: %2 %3\n")
                      .arg(view == 1 ? QStringLiteral("Liveview") : QStringLiteral("Matrix"))
                      .arg(spent.elapsed())
                      .arg(view == 1 ? QStringLiteral("sec") : QStringLiteral("millisecond")));
            // The wait ran events: a view chosen or a tab entered meanwhile is the one the
            // operator wants, and the layout read above may be stale.
            if (choice != m_nViewChoice || m_frame.CurrentTab() != tabAtStart
                || !(doc = m_frame.Document()) || !m_frame.ClientArea())
                return;
        }
        if (view == 5 && m_layouts.m_bNotifyWall) {
            CViewerManager& viewers = doc->GetViewerManager();
            const int count = m_layouts.m_nCellCount;
            if (viewers.GetMaxCellIndex() + 1 > count) {
                // The cameras that fall out of the smaller wall grid are no longer shown.
                for (int i = 0; i < viewers.GetCount(); ++i) {
                    CViewerInfo* tile = nullptr;
                    CDevice* device = nullptr;
                    if (viewers.GetAt(i, &tile) && tile && tile->GetCellIndex() >= count
                        && doc->GetDeviceManager().FindDevice(tile->GetDeviceID(), device)
                        && device)
                        m_links.DeviceTab().UpdateDeviceTreeState(device, true);
                }
                viewers.RemoveViewersFrom(count);
            }
        }
        made = MakeLiveGrid(tab, single);
    } else if (view == 2 || view == 3) {
        auto it = m_viewFactories.find(view);
        if (it == m_viewFactories.end() || !it->second)
            return; // the client area stays until the map views are registered
        if (view == 2)
            doc->GetViewerManager().RemoveAll();
        const QPointer<QWidget> map = it->second(m_frame.ClientArea());
        // Making the geographic view waits for its page: a view chosen or a tab entered
        // meanwhile is the one the operator wants, and this one is not shown.
        if (choice != m_nViewChoice || m_frame.CurrentTab() != tabAtStart
            || !(doc = m_frame.Document()) || !m_frame.ClientArea()) {
            if (map) {
                map->hide();
                map->deleteLater();
            }
            return;
        }
        made = map;
    } else {
        return;
    }
    if (!made) {
        MessageBox::Show(m_frame.Window(),
            QStringLiteral("problem creating a view in CMainFrame::OnChooseView()"));
        return;
    }

    doc->GetViewerManager().ReleaseBoundDrawing();
    QLayout* layout = m_frame.ClientArea()->layout();
    // The stop workers' wait above pumps events: the view shown when this began may be gone
    // already, or replaced by a view chosen meanwhile. Whatever is shown now makes way.
    for (int i = layout->count() - 1; i >= 0; --i) {
        QWidget* old = layout->itemAt(i)->widget();
        if (!old || old == made)
            continue;
        layout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    layout->addWidget(made);
    if (auto* grid = qobject_cast<CSplitterView*>(made))
        grid->OnInitialUpdate();
    else if (auto* cell = qobject_cast<CLiveviewView*>(made))
        cell->OnInitialUpdate();
    made->show();
    made->update();
}

void LiveController::EnableAllViews(bool on)
{
    // The views of the client area: live-view cells and picture maps mark themselves with
    // this property; other views are left alone.
    if (!m_frame.ClientArea())
        return;
    // With the interface off (a device dialog open) the views stay off whoever asks.
    on = on && m_frame.IsUserInterfaceOn();
    for (QWidget* w : m_frame.ClientArea()->findChildren<QWidget*>()) {
        if (w->property("vyraDocumentView").toBool())
            w->setEnabled(on);
    }
}

void LiveController::ShowTileDevicesAsUnshown()
{
    RefreshTileDeviceStates(true);
}

void LiveController::RefreshTileDeviceStates(bool flag)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    CViewerManager& viewers = doc->GetViewerManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        CDevice* device = nullptr;
        if (viewers.GetAt(i, &tile) && tile
            && doc->GetDeviceManager().FindDevice(tile->GetDeviceID(), device) && device)
            m_links.DeviceTab().UpdateDeviceTreeState(device, flag);
    }
}

void LiveController::RefreshDeviceTreeFromList()
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    // The tree's icons as if no tile showed the devices, then the tiles go.
    ShowTileDevicesAsUnshown();
    doc->GetViewerManager().RemoveAll();
}

} // namespace vyra
