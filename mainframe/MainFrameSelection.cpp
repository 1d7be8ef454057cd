// What the frame shows when the operator selects a device in a tree or a cell: the task
// panel's device texts and the ribbon's device buttons. Also the grant of every device to the
// logged-out guest and a few accessors the panes use.
#include "mainframe/MainFrame.h"

#include "accounts/Account.h"
#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/ui/RibbonBar.h"

namespace vyra {

namespace {

void SetButton(RibbonBar* ribbon, int id, bool on)
{
    if (ribbon && ribbon->HasCommand(id))
        ribbon->SetEnabled(id, on);
}

} // namespace

// A button is on only when asked and the current user holds its right.
void CMainFrame::EnableAddNVRButton(bool on)
{
    SetButton(m_ribbon, cmd::kAddNvr, on && CFrameRights::OfCurrentUser().deviceAdd);
}

void CMainFrame::EnableDeleteNVRButton(bool on)
{
    SetButton(m_ribbon, cmd::kDeleteDevice, on && CFrameRights::OfCurrentUser().deviceDelete);
}

void CMainFrame::EnableModifyNVRButton(bool on)
{
    SetButton(m_ribbon, cmd::kModifyDevice, on && CFrameRights::OfCurrentUser().deviceModify);
}

void CMainFrame::EnableSearchDeviceButton(bool on)
{
    SetButton(m_ribbon, cmd::kSearchDevice, on && CFrameRights::OfCurrentUser().deviceSearch);
}

void CMainFrame::SetDeviceButtons(bool add, bool del, bool modify, bool search)
{
    EnableAddNVRButton(add);
    EnableDeleteNVRButton(del);
    EnableModifyNVRButton(modify);
    EnableSearchDeviceButton(search);
}

void CMainFrame::ShowNoDeviceInfo()
{
    m_links.CameraControl().ClearTaskPaneInfo();
    SetDeviceButtons(true, false, false, true);
    EnableAllViews(true);
}

void CMainFrame::ShowDeviceInfo(CDevice* device)
{
    // The cells and the pump may hand in a camera; it gets the camera's feedback.
    if (device && device->GetType() == CDevice::TypeCamera) {
        ShowCameraInfo(static_cast<CSiteInfo*>(device));
        return;
    }
    if (device)
        m_links.CameraControl().ShowTaskPaneNvrInfo(device);
    SetDeviceButtons(true, false, false, true);
    EnableAllViews(true);
}

void CMainFrame::ShowCameraInfo(CDevice* device)
{
    if (device && device->GetType() == CDevice::TypeNVR) {
        ShowDeviceInfo(device);
        return;
    }
    const bool camera = device && device->GetType() == CDevice::TypeCamera;
    ShowCameraInfo(camera ? static_cast<CSiteInfo*>(device) : nullptr);
}

void CMainFrame::ShowCameraInfo(CSiteInfo* camera)
{
    if (camera)
        m_links.CameraControl().ShowTaskPaneCameraInfo(camera);
    SetDeviceButtons(true, true, true, true);
    EnableAllViews(true);
}

// The task pane follows the selection by itself (ShowTaskPaneCameraInfo): nothing more to
// tell it here.
void CMainFrame::ShowCameraSettings(CSiteInfo*)
{
    EnableTaskPanelItem(1, true);
}

void CMainFrame::EnableTaskPanelItem(int, bool)
{
}

int CMainFrame::GetDeviceTreeMode() const
{
    return m_links.DeviceTab().GetTreeMode();
}

} // namespace vyra
