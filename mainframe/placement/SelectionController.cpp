// What the frame shows when the operator selects a device in a tree or a cell: the task
// panel's device texts and settings page (through the camera control) and the ribbon's device
// buttons. Also a few accessors the panes use.
#include "mainframe/placement/SelectionController.h"

#include "accounts/Account.h"
#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameServices.h"
#include "mainframe/cameracontrol/ICameraControl.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/live/ILiveGrid.h"
#include "platform/ui/RibbonBar.h"

namespace vyra {

namespace {

void SetDeviceButton(RibbonBar* ribbon, int id, bool on)
{
    if (ribbon && ribbon->HasCommand(id))
        ribbon->SetEnabled(id, on);
}

} // namespace

SelectionController::SelectionController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    links.Use(static_cast<ISelection&>(*this));
}

// A button is on only when asked and the current user holds its right.
void SelectionController::EnableAddNVRButton(bool on)
{
    SetDeviceButton(m_frame.Ribbon(), cmd::kAddNvr, on && CFrameRights::OfCurrentUser().deviceAdd);
}

// Delete acts on the device tree's selection: with no device selected there (the tree's root,
// a group), a camera shown by a cell or chosen by the stream optimisation does not turn it on.
void SelectionController::EnableDeleteNVRButton(bool on)
{
    const bool deviceSelected
        = !m_links.DeviceTab().DeviceTab() || !m_links.DeviceTab().SelectedDeviceKey().isEmpty();
    SetDeviceButton(m_frame.Ribbon(), cmd::kDeleteDevice,
        on && deviceSelected && CFrameRights::OfCurrentUser().deviceDelete);
}

void SelectionController::EnableModifyNVRButton(bool on)
{
    SetDeviceButton(
        m_frame.Ribbon(), cmd::kModifyDevice, on && CFrameRights::OfCurrentUser().deviceModify);
}

void SelectionController::EnableSearchDeviceButton(bool on)
{
    SetDeviceButton(
        m_frame.Ribbon(), cmd::kSearchDevice, on && CFrameRights::OfCurrentUser().deviceSearch);
}

void SelectionController::SetDeviceButtons(bool add, bool del, bool modify, bool search)
{
    EnableAddNVRButton(add);
    EnableDeleteNVRButton(del);
    EnableModifyNVRButton(modify);
    EnableSearchDeviceButton(search);
}

void SelectionController::ShowNoDeviceInfo()
{
    m_strShownKey.clear();
    m_links.CameraControl().ClearTaskPaneInfo();
    SetDeviceButtons(true, false, false, true);
    m_links.LiveGrid().EnableAllViews(true);
}

void SelectionController::ShowDeviceInfo(CDevice* device)
{
    // A camera comes from the stream optimisation, which changed its stream: the task pane
    // shows it again only when it shows that camera already, so the pane and the ribbon keep
    // following what the operator selected.
    if (device && device->GetType() == CDevice::TypeCamera) {
        auto* camera = static_cast<CSiteInfo*>(device);
        if (!m_strShownKey.isEmpty() && camera->GetFullID() == m_strShownKey)
            ShowCameraInfo(camera);
        return;
    }
    m_strShownKey = device ? device->GetID() : QString();
    if (device)
        m_links.CameraControl().ShowTaskPaneNvrInfo(device);
    // An NVR is what the ribbon's Delete and Modify act on.
    SetDeviceButtons(true, true, true, true);
    m_links.LiveGrid().EnableAllViews(true);
}

void SelectionController::ShowCameraInfo(CDevice* device)
{
    if (device && device->GetType() == CDevice::TypeNVR) {
        ShowDeviceInfo(device);
        return;
    }
    const bool camera = device && device->GetType() == CDevice::TypeCamera;
    ShowCameraInfo(camera ? static_cast<CSiteInfo*>(device) : nullptr);
}

void SelectionController::ShowCameraInfo(CSiteInfo* camera)
{
    m_strShownKey = camera ? camera->GetFullID() : QString();
    if (camera)
        m_links.CameraControl().ShowTaskPaneCameraInfo(camera);
    // A camera or an NVR's channel: the ribbon's Delete and Modify stay off (a top-level camera
    // is deleted or modified through the tree's menu).
    SetDeviceButtons(true, false, false, true);
    m_links.LiveGrid().EnableAllViews(true);
}

int SelectionController::GetDeviceTreeMode() const
{
    return m_links.DeviceTab().GetTreeMode();
}

} // namespace vyra
