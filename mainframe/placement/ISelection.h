#pragma once

// Placement of devices into the live cells and the selection's feedback (device buttons,
// task pane), with the selected and current tile ids.

#include <QString>

class CDevice;
class CSiteInfo;

namespace vyra {

class ISelection {
public:
    virtual ~ISelection() = default;
    virtual void ShowDeviceInLiveview(CDevice* device, bool restore) = 0;
    virtual int GetFreeCellIndex() = 0;
    // Where a camera placed in the live view goes (the shown page's cell of the paged single
    // view, else the first free cell); -1 when the view has none.
    virtual int PlacementCell() = 0;
    virtual QString GetViewerIdAtCell(int cell) const = 0;
    virtual void SetViewerFlagForDevice(const QString& key, bool allowed) = 0;
    virtual void ShowNoDeviceInfo() = 0;
    virtual void ShowDeviceInfo(CDevice* nvr) = 0;
    virtual void ShowCameraInfo(CDevice* device) = 0;
    virtual void ShowCameraInfo(CSiteInfo* camera) = 0;
    virtual void EnableModifyNVRButton(bool on) = 0;
    // The tile the operator selected last, and the tile the cell commands act on.
    virtual QString SelectedViewerId() const = 0;
    virtual void SetSelectedDeviceKey(const QString& viewerId) = 0;
    virtual QString CurrentViewerId() const = 0;
    virtual void SetCurrentViewerID(const QString& viewerId) = 0;
};

} // namespace vyra
