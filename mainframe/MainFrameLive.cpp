// The frame's timers and the live view's link to the frame: the image pump on timer 0, the
// housekeeping timers, and what the cells and the pump ask of the frame.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "devices/FrameState.h"
#include "liveview/LivePump.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/hotkeys/IHotKeys.h"
#include "platform/core/NetState.h"
#include "runtime/Globals.h"

#include "liveview/CustomLayout.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/HotKeyRegistry.h"
#include "platform/ui/RibbonBar.h"

#include <QApplication>
#include <QScreen>
#include <QShortcut>

namespace vyra {

CLivePump* CMainFrame::LivePump()
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return nullptr;
    if (!m_livePump || m_pumpDocument != doc) {
        m_livePump.reset();
        m_livePump = std::make_unique<CLivePump>(
            doc->GetDeviceManager(), doc->GetViewerManager(), static_cast<ILiveviewHost*>(this));
        m_links.CameraControl().InstallDewarpHook(*m_livePump);
        m_livePump->SetJoystickHook(
            [this](CSiteInfo* camera) { m_links.HotKeys().DriveJoystick(camera); });
        m_pumpDocument = doc;
    }
    return m_livePump.get();
}

void CMainFrame::SetSelectedDeviceKey(const QString& viewerId)
{
    m_links.Selection().SetSelectedDeviceKey(viewerId);
}

void CMainFrame::SetCurrentViewerID(const QString& viewerId)
{
    m_links.Selection().SetCurrentViewerID(viewerId);
}

void CMainFrame::ShowDeviceInfo(CDevice* device)
{
    m_links.Selection().ShowDeviceInfo(device);
}

void CMainFrame::ShowCameraInfo(CDevice* device)
{
    m_links.Selection().ShowCameraInfo(device);
}

// What the cells ask of their host about themselves; the live cells answer.
const QImage* CMainFrame::CellBackground() const
{
    return m_links.LiveCells().CellBackground();
}

void CMainFrame::ClearOsdButtons()
{
    m_links.LiveCells().ClearOsdButtons();
}

QString CMainFrame::SnapshotFolder() const
{
    return m_links.LiveCells().SnapshotFolder();
}

void CMainFrame::SnapshotFormats(bool& bmp, bool& jpg, bool& png) const
{
    m_links.LiveCells().SnapshotFormats(bmp, jpg, png);
}

void CMainFrame::OpenSnapshotFolder(const QString& folder)
{
    m_links.LiveCells().OpenSnapshotFolder(folder);
}

QImage CMainFrame::DewarpSnapshot(const QString& viewerId, const QImage& picture)
{
    return m_links.LiveCells().DewarpSnapshot(viewerId, picture);
}

void CMainFrame::DefaultOsdFlags(bool& name, bool& time, bool& record) const
{
    m_links.LiveCells().DefaultOsdFlags(name, time, record);
}

void CMainFrame::UpdateOsdChecks(bool name, bool time, bool record)
{
    m_links.LiveCells().UpdateOsdChecks(name, time, record);
}

CViewerManager* CMainFrame::Viewers()
{
    CVyraClientDoc* doc = Document();
    return doc ? &doc->GetViewerManager() : nullptr;
}

CDeviceManager* CMainFrame::Devices()
{
    CVyraClientDoc* doc = Document();
    return doc ? &doc->GetDeviceManager() : nullptr;
}

CViewPageInfo* CMainFrame::Pages()
{
    CVyraClientDoc* doc = Document();
    return doc ? &doc->GetPageInfo() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Grid layout commands

void CMainFrame::OnLayoutGrid(int n)
{
    if (m_nCurrentTab == kRibbonTabPlayback) {
        if (n <= 4)
            g_strLayoutKey = QString::number(n);
        if (n <= 2)
            SetTabState(kRibbonTabPlayback, n);
        SelectLayout(kRibbonTabPlayback, n);
        OnChooseView(4);
        return;
    }
    if (m_nCurrentTab == kRibbonTabVideoWall) {
        if (n == 1)
            SetTabState(kRibbonTabVideoWall, 0);
        SelectLayout(kRibbonTabVideoWall, n);
        OnChooseView(5);
        return;
    }
    if (n == 1 && m_nCurrentTab != kRibbonTabLiveview)
        return;
    // Without a device pane the selection counts as lying in the device tree.
    const bool inDeviceTree = m_links.DeviceTab().IsSelectionInDeviceTree();
    if (inDeviceTree) {
        g_strLayoutKey = QString::number(n);
        SetTabState(kRibbonTabLiveview, n);
    }
    m_nSingleCellIndex = -1;
    SelectLayout(kRibbonTabLiveview, n);
    OnChooseView(1);
    if (g_hSelectedGroupItem)
        SaveSettings();
    else
        SaveLastProfile(false);
}

void CMainFrame::SelectLayoutForChannels(int count)
{
    if (count >= 1 && count <= 4)
        OnLayoutGrid(2);
    else if (count >= 5 && count <= 9)
        OnLayoutGrid(3);
    else if (count >= 10 && count <= 16)
        OnLayoutGrid(4);
}

void CMainFrame::UpdateDisplayModeButton(RibbonCommandUpdate& update, FrameRight right) const
{
    // The buttons serve the grid on screen: they rest while the Liveview tour runs, and while
    // a favourite group or the group root is selected, which has no grid of its own. Anything
    // else that left them disabled (a tree rebuilt under a selected group) is undone here.
    const bool liveview = m_nCurrentTab == kRibbonTabLiveview;
    const bool inDeviceTree = m_links.DeviceTab().IsSelectionInDeviceTree();
    const bool groupChosen = liveview && !inDeviceTree && !g_hSelectedGroupItem;
    const bool touring = m_links.Sequences().SequenceBusy();
    update.Enable(m_rights.Allows(right) && !(liveview && touring) && !groupChosen);
}

void CMainFrame::RegisterLiveCommands()
{
    static const std::pair<int, int> grids[]
        = { { cmd::kLayout1x1, 1 }, { cmd::kLayout2x2, 2 }, { cmd::kLayout3x3, 3 },
              { cmd::kLayout4x4, 4 }, { cmd::kLayout5x5, 5 }, { cmd::kLayout6x6, 6 },
              { cmd::kLayout7x7, 7 }, { cmd::kLayout8x8, 8 }, { cmd::kLayout9x9, 9 } };
    for (auto [id, n] : grids)
        RegisterCommand(
            id, [this, n = n](int, const QVariant&) { OnLayoutGrid(n); },
            [this](RibbonCommandUpdate& u) {
                UpdateDisplayModeButton(u, FrameRight::SplitterNormal);
            });
    RegisterCommand(
        cmd::kFullScreen, [this](int, const QVariant&) { OnFullScreen(); },
        [this](RibbonCommandUpdate& u) {
            UpdateDisplayModeButton(u, FrameRight::SplitterFullScreen);
        });

    // Timer 0: the image pump (the tour is stepped inside its pass).
    RegisterTimerWork(0, [this] {
        if (CLivePump* pump = LivePump())
            pump->Pass();
        m_links.Sequences().CheckSequenceTour();
    });
}

} // namespace vyra
