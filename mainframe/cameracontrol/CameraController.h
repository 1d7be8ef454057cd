#pragma once

// Camera control: the task pane (pane 159) with the PTZ panel and the device information, the
// dewarping engines of the live-view tiles with the pump's dewarping step over them, and the
// panorama settings of a tile.
//
// UI thread only.

#include "mainframe/cameracontrol/ICameraControl.h"

#include <memory>

class QDialog;
struct CViewerDisplaySettings;

namespace vyra {

class ControllerLinks;
class IFrameServices;

class CameraController : public ICameraControl {
public:
    // Points the camera-control link at itself.
    CameraController(IFrameServices& frame, ControllerLinks& links);
    // The task pane's texts leave the dialog registry; the engines go with the last user of
    // the state (the pump's hook holds it only while it runs).
    ~CameraController() override;
    CameraController(const CameraController&) = delete;
    CameraController& operator=(const CameraController&) = delete;

    // 2023: a cell or the panorama dialog lets an engine go.
    void RegisterCommands();
    // The task pane (CreateCameraControl).
    void CreateWindows();

    // The task pane with the PTZ panel and the device information; made with the window.
    void CreateCameraControl();
    CTasklPanelDlg* TaskPane() const override;
    void ClearTaskPaneInfo() override;
    void ShowTaskPaneNvrInfo(CDevice* device) override;
    void ShowTaskPaneCameraInfo(CSiteInfo* camera) override;
    // The dewarping engines of all live-view tiles (emptied when the controller goes) and the
    // pump's dewarping step over them.
    CPanoramaManager* PanoramaManager() const override;
    void InstallDewarpHook(CLivePump& pump) override;
    // What kits 2 and 3 need of a camera (MAC, address, login); false for an unknown device.
    bool DewarpCameraAccess(
        const QString& deviceId, CTileDewarper::CameraAccess& out) const override;
    // The panorama settings a live tile (or its stored copy) gives the camera with that key;
    // false when none dewarps it.
    bool PanoramaSettingsOfCamera(const QString& key, CViewerDisplaySettings& out) const override;
    // Opens the panorama settings of the cell's tile (application-modal, no nested loop); the
    // open dialog, or null.
    void OpenPanoramaSettings(int cellIndex) override;
    QDialog* PanoramaSettingsDialog() const;
    // Posts 2023 for a listed engine.
    void ReleasePanorama(CPanorama* engine) override;
    // 2023: the dewarping engine with that number leaves the engine list (when it is listed).
    void OnReleasePanorama(int engineId);

private:
    // Stops the device of the key when no tile shows it.
    void StopUnshownDevice(const QString& key);

    IFrameServices& m_frame;
    ControllerLinks& m_links;
    struct CameraControlState;
    std::shared_ptr<CameraControlState> m_cameraControl;
};

} // namespace vyra
