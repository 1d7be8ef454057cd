#pragma once
// The camera control of the tests: records what the selection feedback tells the task pane,
// and passes every other call on to the camera control it stands in front of (none: empty
// answers).

#include "mainframe/cameracontrol/ICameraControl.h"
#include "tests/common/CallLog.h"

namespace vyra::test {

class RecordingCameraControl : public ICameraControl, public CallLog {
public:
    explicit RecordingCameraControl(ICameraControl* real = nullptr)
        : m_real(real)
    {
    }

    void ClearTaskPaneInfo() override { Record("ClearTaskPaneInfo"); }
    void ShowTaskPaneNvrInfo(CDevice* device) override { Record("ShowTaskPaneNvrInfo", device); }
    void ShowTaskPaneCameraInfo(CSiteInfo* camera) override
    {
        Record("ShowTaskPaneCameraInfo", static_cast<const void*>(camera));
    }

    CTasklPanelDlg* TaskPane() const override { return m_real ? m_real->TaskPane() : nullptr; }
    CPanoramaManager* PanoramaManager() const override
    {
        return m_real ? m_real->PanoramaManager() : nullptr;
    }
    bool DewarpCameraAccess(
        const QString& deviceId, CTileDewarper::CameraAccess& out) const override
    {
        return m_real && m_real->DewarpCameraAccess(deviceId, out);
    }
    bool PanoramaSettingsOfCamera(const QString& key, CViewerDisplaySettings& out) const override
    {
        return m_real && m_real->PanoramaSettingsOfCamera(key, out);
    }
    void InstallDewarpHook(CLivePump& pump) override
    {
        if (m_real)
            m_real->InstallDewarpHook(pump);
    }
    void OpenPanoramaSettings(int cellIndex) override
    {
        if (m_real)
            m_real->OpenPanoramaSettings(cellIndex);
    }
    void ReleasePanorama(CPanorama* engine) override
    {
        if (m_real)
            m_real->ReleasePanorama(engine);
    }

private:
    ICameraControl* m_real;
};

} // namespace vyra::test
