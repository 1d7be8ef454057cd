// The live grids' own work: the grid commands, the image pump of timer 0, each tab's state, and
// what the live-view model asks of its host (answered here or passed to the concern it is for).
#include "mainframe/live/LiveController.h"

#include "app/VyraClientDoc.h"
#include "liveview/CustomLayout.h"
#include "liveview/LivePump.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/cameracontrol/ICameraControl.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/hotkeys/IHotKeys.h"
#include "mainframe/layouts/ISequences.h"
#include "mainframe/live/ILiveCells.h"
#include "mainframe/placement/ISelection.h"
#include "mainframe/wall/IWall.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace vyra {

// The image pump's two frames; allocated with the controller, freed with it.
struct LiveController::Pump {
    AVFrame* picture = nullptr;
    AVFrame* decoded = nullptr;
    ~Pump()
    {
        av_frame_free(&picture);
        av_frame_free(&decoded);
    }
};

LiveController::LiveController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
    , m_pump(std::make_unique<Pump>())
{
    m_links.Use(static_cast<ILiveGrid&>(*this));
    // FFmpeg 5 locks itself; every codec open and close still goes through the codec mutex.
    m_pump->picture = av_frame_alloc();
    m_pump->decoded = av_frame_alloc();
}

LiveController::~LiveController() = default;

CLivePump* LiveController::LivePump()
{
    CVyraClientDoc* doc = m_frame.Document();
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

void LiveController::SetTabState(int tab, int value)
{
    if (tab == kRibbonTabPlayback || tab == kRibbonTabVideoWall || tab == kRibbonTabLiveview)
        m_tabStates[tab] = value;
}

int LiveController::GetTabState(int tab) const
{
    auto it = m_tabStates.find(tab);
    return it == m_tabStates.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------------------------
// Grid layout commands

void LiveController::OnLayoutGrid(int n)
{
    const int tab = m_frame.CurrentTab();
    if (tab == kRibbonTabPlayback) {
        if (n <= 4)
            g_strLayoutKey = QString::number(n);
        if (n <= 2)
            SetTabState(kRibbonTabPlayback, n);
        SelectLayout(kRibbonTabPlayback, n);
        OnChooseView(4);
        return;
    }
    if (tab == kRibbonTabVideoWall) {
        if (n == 1)
            SetTabState(kRibbonTabVideoWall, 0);
        SelectLayout(kRibbonTabVideoWall, n);
        OnChooseView(5);
        return;
    }
    if (n == 1 && tab != kRibbonTabLiveview)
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
        m_frame.SaveSettings();
    else
        m_frame.SaveLastProfile(false);
}

void LiveController::SelectLayoutForChannels(int count)
{
    if (count >= 1 && count <= 4)
        OnLayoutGrid(2);
    else if (count >= 5 && count <= 9)
        OnLayoutGrid(3);
    else if (count >= 10 && count <= 16)
        OnLayoutGrid(4);
}

void LiveController::UpdateDisplayModeButton(RibbonCommandUpdate& update, FrameRight right) const
{
    // The buttons serve the grid on screen: they rest while the Liveview tour runs, and while
    // a favourite group or the group root is selected, which has no grid of its own. Anything
    // else that left them disabled (a tree rebuilt under a selected group) is undone here.
    const bool liveview = m_frame.CurrentTab() == kRibbonTabLiveview;
    const bool inDeviceTree = m_links.DeviceTab().IsSelectionInDeviceTree();
    const bool groupChosen = liveview && !inDeviceTree && !g_hSelectedGroupItem;
    const bool touring = m_links.Sequences().SequenceBusy();
    update.Enable(m_frame.Rights().Allows(right) && !(liveview && touring) && !groupChosen);
}

void LiveController::RegisterCommands()
{
    static const std::pair<int, int> grids[]
        = { { cmd::kLayout1x1, 1 }, { cmd::kLayout2x2, 2 }, { cmd::kLayout3x3, 3 },
              { cmd::kLayout4x4, 4 }, { cmd::kLayout5x5, 5 }, { cmd::kLayout6x6, 6 },
              { cmd::kLayout7x7, 7 }, { cmd::kLayout8x8, 8 }, { cmd::kLayout9x9, 9 } };
    for (auto [id, n] : grids)
        m_frame.RegisterCommand(
            id,
            [this, n = n](int, const QVariant&) {
                // The operator's grid buttons (ribbon, joystick) need the right when they run.
                if (CFrameRights::OfCurrentUser().splitterNormal)
                    OnLayoutGrid(n);
            },
            [this](RibbonCommandUpdate& u) {
                UpdateDisplayModeButton(u, FrameRight::SplitterNormal);
            });

    // Timer 0: the image pump (the tour is stepped inside its pass).
    m_frame.RegisterTimerWork(0, [this] {
        if (CLivePump* pump = LivePump())
            pump->Pass();
        m_links.Sequences().CheckSequenceTour();
    });
}

// ---------------------------------------------------------------------------------------------
// What the live-view model asks of its host

int LiveController::CurrentTab() const
{
    return m_frame.CurrentTab();
}

bool LiveController::TabChanging() const
{
    return m_frame.IsTabChanging();
}

bool LiveController::StreamsStopping() const
{
    // The exit stops every stream: its disconnects.
    return m_links.DeviceWorkers().StopsRunning() > 0 || m_frame.IsClosing();
}

bool LiveController::IsFullScreen() const
{
    return m_frame.IsFullScreen();
}

CViewerManager* LiveController::Viewers()
{
    return m_frame.Viewers();
}

CDeviceManager* LiveController::Devices()
{
    return m_frame.Devices();
}

CViewPageInfo* LiveController::Pages()
{
    return m_frame.Pages();
}

bool LiveController::IsDevicePaneVisible() const
{
    return m_frame.PaneFlag(0);
}

void LiveController::SaveSettings()
{
    m_frame.SaveSettings();
}

void LiveController::SaveLiveProfile()
{
    m_frame.SaveLastProfile(false);
}

void LiveController::RefreshLiveviewLayouts()
{
    m_frame.RefreshLiveviewLayouts();
}

void LiveController::PostCellCommand(int id)
{
    m_frame.PostFrameCommand(id, {});
}

// The selection's feedback (task panel, selected tile, current viewer).
void LiveController::ShowDeviceInfo(CDevice* device)
{
    m_links.Selection().ShowDeviceInfo(device);
}

void LiveController::ShowCameraInfo(CDevice* device)
{
    m_links.Selection().ShowCameraInfo(device);
}

void LiveController::SetSelectedDeviceKey(const QString& viewerId)
{
    m_links.Selection().SetSelectedDeviceKey(viewerId);
}

void LiveController::SetCurrentViewerID(const QString& viewerId)
{
    m_links.Selection().SetCurrentViewerID(viewerId);
}

// A click on a cell selects its device in the device tree; the tree's icons follow the tiles.
void LiveController::SelectDeviceTreeItem(const QString& key)
{
    m_links.DeviceTab().SelectDeviceOfCell(key);
}

void LiveController::UpdateDeviceTreeState(CDevice* device, bool ignoreTiles)
{
    m_links.DeviceTab().UpdateDeviceTreeState(device, ignoreTiles);
}

// The sequence groups' layouts edited through the cells.
bool LiveController::SequenceBusy() const
{
    return m_links.Sequences().SequenceBusy();
}

bool LiveController::SequenceLayoutSelected() const
{
    return m_links.Sequences().SequenceLayoutSelected();
}

void LiveController::DropCameraOnViewer(int cell, int action, CSiteInfo* camera)
{
    m_links.Sequences().DropCameraOnViewer(cell, action, camera);
}

void LiveController::MoveSequenceCell(
    const QString& key, const QString& oldKey, int fromCell, int cell)
{
    m_links.Sequences().MoveSequenceCell(key, oldKey, fromCell, cell);
}

// The video wall's cells edited through the live cells.
bool LiveController::WallSequenceSelected() const
{
    return m_links.Wall().WallSequenceSelected();
}

CSiteInfo* LiveController::SelectedWallCamera(const QString& key) const
{
    return m_links.Wall().SelectedWallCamera(key);
}

void LiveController::PushCellToWall(bool send)
{
    m_links.Wall().PushCellToWall(send);
}

void LiveController::PushLayoutToWall(bool send)
{
    m_links.Wall().PushLayoutToWall(send);
}

void LiveController::SendCameraToWallCell(int cell)
{
    m_links.Wall().SendCameraToWallCell(cell);
}

void LiveController::AssignCameraToWallCell(int cell)
{
    m_links.Wall().AssignCameraToWallCell(cell);
}

void LiveController::MoveWallCell(const QString& key, int cell, int fromCell)
{
    m_links.Wall().MoveWallCell(key, cell, fromCell);
}

// The panorama requests go to the camera control.
void LiveController::OpenPanoramaSettings(int cellIndex)
{
    m_links.CameraControl().OpenPanoramaSettings(cellIndex);
}

void LiveController::ReleasePanorama(CPanorama* engine)
{
    m_links.CameraControl().ReleasePanorama(engine);
}

// What the cells ask about themselves; the live cells answer.
const QImage* LiveController::CellBackground() const
{
    return m_links.LiveCells().CellBackground();
}

void LiveController::ClearOsdButtons()
{
    // A cell's command took its tile away: the boxes stay off until a cell is clicked again.
    m_links.LiveCells().EnableOsdChecks(false);
}

void LiveController::DefaultOsdFlags(bool& name, bool& time, bool& record) const
{
    m_links.LiveCells().DefaultOsdFlags(name, time, record);
}

void LiveController::UpdateOsdChecks(bool name, bool time, bool record)
{
    m_links.LiveCells().UpdateOsdChecks(name, time, record);
}

QString LiveController::SnapshotFolder() const
{
    return m_links.LiveCells().SnapshotFolder();
}

void LiveController::SnapshotFormats(bool& bmp, bool& jpg, bool& png) const
{
    m_links.LiveCells().SnapshotFormats(bmp, jpg, png);
}

void LiveController::OpenSnapshotFolder(const QString& folder)
{
    m_links.LiveCells().OpenSnapshotFolder(folder);
}

QImage LiveController::DewarpSnapshot(
    const QString& viewerId, const CViewerInfo& asAsked, const QImage& picture)
{
    return m_links.LiveCells().DewarpSnapshot(viewerId, asAsked, picture);
}

} // namespace vyra
