// The frame's own messages: the internal commands other frame functions send to themselves
// (streams re-applied, group layout cells cleared), the rows of the command table that reach the
// map pane, the dewarping engine a cell lets go of, the cells' calls while a
// group layout is edited, and the map records of other local programs.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "cameractl/PanoramaManager.h"
#include "devicemgmt/DeviceDlg.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LayoutContent.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/MapRecordEndpoint.h"
#include "platform/core/Waits.h"
#include "platform/ui/RibbonBar.h"

namespace vyra {

namespace {

constexpr int kClearGroupLayoutCells = 32824;
constexpr int kUnusedDeviceMessage = 32868;
constexpr int kInstantPlaybackConnected = 32893;
constexpr int kUnusedPump = 32894;
constexpr int kReleasePanorama = 2023; // a cell or the panorama dialog lets an engine go

} // namespace

void CMainFrame::RegisterFrameMessages()
{
    RegisterCommand(
        cmd::kReapplyStreams, [this](int, const QVariant&) { ApplyStreamToAllCameras(); });
    RegisterCommand(kClearGroupLayoutCells,
        [this](int, const QVariant&) { UpdateGroupLayoutCell(-1, 3, nullptr); });
    RegisterCommand(ID_NVR_KEEPALIVE_FAILED, [this](int, const QVariant& arg) {
        if (CDevice* nvr = DeviceOfMessage(arg)) {
            UpdateDeviceTreeState(nvr, false);
            RefreshSequenceDeviceStates();
        }
    });
    RegisterCommand(kUnusedDeviceMessage, [](int, const QVariant&) {});
    for (int id : { kInstantPlaybackConnected, kUnusedPump })
        RegisterCommand(id, [](int, const QVariant&) { PumpMessages(100); });
    RegisterCommand(
        kReleasePanorama, [this](int, const QVariant& arg) { OnReleasePanorama(arg.toInt()); });

    // Other programs of this user place cameras and maps through the local endpoint.
    auto* endpoint
        = new CMapRecordEndpoint([this](const QByteArray& record) { OnCopyData(record); }, this);
    if (endpoint->Listen(CMapRecordEndpoint::RuntimeFolder()))
        m_mapRecordEndpoint = endpoint;
    else
        delete endpoint;
}

bool CMainFrame::ApplyStreamToAllCameras()
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return false;
    CViewerManager& viewers = doc->GetViewerManager();
    CDeviceManager& devices = doc->GetDeviceManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (!viewers.GetAt(i, &tile) || !tile)
            continue;
        const QString key = tile->GetDeviceID();
        // A camera only the video-wall list holds is not looked at.
        devices.m_bMainListOnly = true;
        CSiteInfo* camera = nullptr;
        const bool found = devices.FindChannel(key, camera) && camera;
        devices.m_bMainListOnly = false;
        if (found)
            camera->SetStreamIndex(camera->GetStreamIndex(), true);
    }
    return true;
}

void CMainFrame::SwapGroupLayoutCells(
    const QString& keyA, const QString& keyB, int cellA, int cellB, int tab)
{
    CVyraClientDoc* doc = Document();
    if (tab == kRibbonTabVideoWall || !doc || !g_hSelectedGroupItem)
        return;
    QString groupGuid, layoutGuid;
    if (!m_links.DeviceTab().SelectedGroupLayout(groupGuid, layoutGuid) || groupGuid.isEmpty()
        || layoutGuid.isEmpty())
        return;
    CSeqGroupInfo* group = nullptr;
    CSeqLayoutInfo* layout = nullptr;
    if (!doc->GetSeqManager().FindGroup(groupGuid, &group) || !group
        || !group->FindLayout(layoutGuid, &layout) || !layout || !layout->GetContent())
        return;
    layout->GetContent()->SwapCells(keyA, keyB, cellA, cellB);
}

void CMainFrame::MoveSequenceCell(const QString& key, const QString& oldKey, int fromCell, int cell)
{
    SwapGroupLayoutCells(key, oldKey, fromCell, cell, m_nCurrentTab);
}

void CMainFrame::SelectDeviceOfCell(const QString& key)
{
    if (CDeviceDlg* tree = DeviceTab(); tree && !key.isEmpty())
        tree->SelectDeviceItem(key);
}

void CMainFrame::ReleasePanorama(CPanorama* engine)
{
    CPanoramaManager* engines = PanoramaManager();
    const int id = engines && engine ? engines->IdOf(engine) : 0;
    if (id)
        PostCommand(this, kReleasePanorama, id);
}

void CMainFrame::OnReleasePanorama(int engineId)
{
    CPanoramaManager* engines = PanoramaManager();
    if (engines && engineId > 0 && engines->Find(engineId))
        engines->RemoveById(engineId);
}

} // namespace vyra
