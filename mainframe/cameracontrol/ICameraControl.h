#pragma once

// The task pane with the PTZ panel, the dewarping engines and the panorama settings.

#include "cameractl/TileDewarper.h"

#include <QString>

class CDevice;
class CLivePump;
class CPanorama;
class CPanoramaManager;
class CSiteInfo;
class CTasklPanelDlg;
struct CViewerDisplaySettings;

namespace vyra {

class ICameraControl {
public:
    virtual ~ICameraControl() = default;
    virtual CTasklPanelDlg* TaskPane() const = 0;
    virtual CPanoramaManager* PanoramaManager() const = 0;
    virtual bool DewarpCameraAccess(
        const QString& deviceId, CTileDewarper::CameraAccess& out) const = 0;
    // The panorama settings a live tile (or its stored copy) gives the camera with that key;
    // false when none dewarps it.
    virtual bool PanoramaSettingsOfCamera(
        const QString& key, CViewerDisplaySettings& out) const = 0;
    virtual void InstallDewarpHook(CLivePump& pump) = 0;
    virtual void OpenPanoramaSettings(int cellIndex) = 0;
    virtual void ReleasePanorama(CPanorama* engine) = 0;
    // The task pane's side of the selection feedback; without the pane nothing happens.
    virtual void ClearTaskPaneInfo() = 0;
    virtual void ShowTaskPaneNvrInfo(CDevice* device) = 0;
    virtual void ShowTaskPaneCameraInfo(CSiteInfo* camera) = 0;
};

} // namespace vyra
