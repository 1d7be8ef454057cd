#pragma once

// What the live-view model asks of the main frame. The frame implements every operation and
// hands itself to the page state, the layout selection, the pump and the cells; nullptr means
// there is no main frame (callers check the pointer). Tests use the recording host of
// tests/common.

#include <QImage>
#include <QString>

class CDevice;
class CPanorama;
class CSiteInfo;
class CViewerInfo;
class CDeviceManager;
class CViewerManager;
class CViewPageInfo;
class QWidget;

// Ribbon tab ids.
constexpr int kTabLiveview = 106;
constexpr int kTabEmap = 102;
constexpr int kTabPlayback = 137;
constexpr int kTabVideoWall = 294;

class ILiveviewHost {
public:
    virtual ~ILiveviewHost() = default;
    virtual int CurrentTab() const = 0;
    // The ribbon's tab is changing: the tiles are being stored or dropped while their streams
    // stop, so the cells take no drops meanwhile.
    virtual bool TabChanging() const = 0;
    // The frame's workers stop the shown streams (a smaller grid, another tab, emptied cells),
    // or the exit disconnects every device, with events running: the cells start and stop no
    // stream of their own meanwhile, and take no drops.
    virtual bool StreamsStopping() const = 0;
    // The layout number of a tab (1..9 for n x n, 0 for a user-defined layout).
    virtual int GetTabLayout(int tab) const = 0;
    // Rebuilds the central view (1 live view, 4 playback).
    virtual void OnChooseView(int view) = 0;

    // ---- used by the pump and the cells
    // Cells of the current layout.
    virtual int CurrentCellCount() const = 0;
    virtual bool IsFullScreen() const = 0;
    // The task panel shows a device's information (a camera) or its NVR's.
    virtual void ShowDeviceInfo(CDevice*) = 0;
    virtual void ShowCameraInfo(CDevice*) = 0;
    virtual void SelectDeviceTreeItem(const QString&) = 0;
    // The cell menu's panorama command: the panorama settings of the tile of this cell.
    virtual void OpenPanoramaSettings(int) = 0;
    // Marks the tile with this viewer ID as selected and tells the playback driver its device.
    virtual void SetSelectedDeviceKey(const QString&) = 0;
    // The document's model; null while there is no document.
    virtual CViewerManager* Viewers() = 0;
    virtual CDeviceManager* Devices() = 0;
    virtual CViewPageInfo* Pages() = 0;
    // A sequence layout is selected / a tour runs: the cells do not toggle the single view.
    virtual bool SequenceBusy() const = 0;
    virtual void SetTabState(int, int) = 0;
    virtual int GetTabState(int) const = 0;
    virtual void SelectLayout(int, int) = 0;
    virtual void SetSingleCellIndex(int) = 0;
    virtual bool IsDevicePaneVisible() const = 0;
    // ---- cell menu, commands and drops
    // A layout of a sequence group is being edited / a wall sequence is selected.
    virtual bool SequenceLayoutSelected() const = 0;
    virtual bool WallSequenceSelected() const = 0;
    // The camera a tile's key names in the camera list of the video-wall device selected in the
    // wall pane (the cameras a wall shows need not be this client's); null without one.
    virtual CSiteInfo* SelectedWallCamera(const QString& key) const = 0;
    // The viewer the frame's cell commands act on.
    virtual void SetCurrentViewerID(const QString&) = 0;
    // Queues a frame command for the current viewer (stream commands, "All Cameras").
    virtual void PostCellCommand(int) = 0;
    // A cell's command took its tile away: the on-screen-text boxes go off, unchecked, until a
    // cell is clicked again.
    virtual void ClearOsdButtons() = 0;
    virtual void SaveLiveProfile() = 0;
    virtual void SaveSettings() = 0;
    virtual void RefreshLiveviewLayouts() = 0;
    // The device's tree icons again; with ignoreTiles the shown-in-a-tile icons are not used
    // (all tiles are about to go).
    virtual void UpdateDeviceTreeState(CDevice* device, bool ignoreTiles) = 0;
    // Snapshots: the folder they go to (created) and opening it when a job is done.
    virtual QString SnapshotFolder() const = 0;
    virtual void SnapshotFormats(bool& bmp, bool& jpg, bool& png) const = 0;
    virtual void OpenSnapshotFolder(const QString&) = 0;
    // A snapshot of a dewarped tile goes through the tile's dewarping (UI thread). `asAsked` is
    // a copy of the tile made when the snapshot was asked: it serves when the tile is gone or
    // shows another camera by now. Null when the picture is not to be dewarped.
    virtual QImage DewarpSnapshot(
        const QString& /*viewerId*/, const CViewerInfo& /*asAsked*/, const QImage&) = 0;
    // The cell no longer shows the dewarped view of this engine: the frame lets it go (2023).
    virtual void ReleasePanorama(CPanorama*) = 0;
    // Video-wall and sequence-layout edits that follow a change of the cells; the wall and the
    // sequence groups fill them.
    virtual void PushCellToWall(bool) = 0;
    virtual void PushLayoutToWall(bool) = 0;
    // While a group layout is edited: action 1 records the camera shown in the cell (or the
    // one given) in the layout, 2 removes the cell's camera from it.
    virtual void DropCameraOnViewer(int cell, int action, CSiteInfo* camera) = 0;
    virtual void SendCameraToWallCell(int /*cell*/) = 0;
    virtual void AssignCameraToWallCell(int /*cell*/) = 0;
    virtual void MoveWallCell(const QString& /*key*/, int /*cell*/, int /*fromCell*/) = 0;
    virtual void MoveSequenceCell(
        const QString& /*key*/, const QString& /*oldKey*/, int /*fromCell*/, int /*cell*/)
        = 0;
    // The on-screen texts a new tile starts with (name, time, recording state).
    virtual void DefaultOsdFlags(bool& name, bool& time, bool& record) const = 0;
    // A tile was clicked on the live-view tab: the on-screen text boxes show its flags.
    virtual void UpdateOsdChecks(bool name, bool time, bool record) = 0;
    // The picture empty cells show behind their number; null when there is none.
    virtual const QImage* CellBackground() const = 0;
};
