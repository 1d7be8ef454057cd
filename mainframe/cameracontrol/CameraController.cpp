// Camera control: the task pane with the PTZ panel and the device information, filled with the
// device the operator picked; the dewarping engines and the panorama settings.
#include "mainframe/cameracontrol/CameraController.h"

#include "app/VyraClientDoc.h"
#include "cameractl/PanoSettingDlg.h"
#include "cameractl/Panorama.h"
#include "cameractl/PanoramaManager.h"
#include "cameractl/TasklPanelDlg.h"
#include "cameractl/TileDewarper.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LivePump.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/IDialog.h"
#include "mainframe/IIDialog.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/live/ILiveCells.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace vyra {

namespace {

constexpr int kReleasePanorama = 2023; // a cell or the panorama dialog lets an engine go

} // namespace

// The task pane's texts in the dialog registry; the controller takes them out when it goes, the
// pane may go first.
class TaskPaneStrings : public IDialog {
public:
    void ReloadString() override
    {
        if (pane)
            pane->ReloadString();
    }
    QPointer<CTasklPanelDlg> pane;
};

struct CameraController::CameraControlState {
    TaskPaneStrings strings;
    CPanoramaManager engines;
    CTileDewarper dewarper { engines };
    QPointer<CPanoSettingDlg> panoramaDialog;
};

CameraController::CameraController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    links.Use(static_cast<ICameraControl&>(*this));
}

CameraController::~CameraController()
{
    if (m_cameraControl)
        m_frame.DialogRegistry().Unregister(&m_cameraControl->strings);
}

void CameraController::RegisterCommands()
{
    m_frame.RegisterCommand(
        kReleasePanorama, [this](int, const QVariant& arg) { OnReleasePanorama(arg.toInt()); }, {});
}

void CameraController::CreateWindows()
{
    CreateCameraControl();
}

void CameraController::CreateCameraControl()
{
    m_cameraControl = std::make_shared<CameraControlState>();
    // Kit 2 knows the tile's camera by its MAC text.
    m_cameraControl->dewarper.SetCameraLookup(
        [this](const QString& deviceId, CTileDewarper::CameraAccess& out) {
            return DewarpCameraAccess(deviceId, out);
        });
    // An open panorama dialog goes before the tiles it works on.
    m_frame.AddShutdownStep(
        IFrameServices::kShutdownPanes, QStringLiteral("panorama settings"), [this] {
            if (m_cameraControl && m_cameraControl->panoramaDialog)
                m_cameraControl->panoramaDialog->reject();
        });
    auto* pane = new CTasklPanelDlg(m_frame.Window());
    pane->hide();
    CTasklPanelDlg::Context context;
    context.devices = [this]() -> CDeviceManager* {
        CVyraClientDoc* doc = m_frame.Document();
        return doc ? &doc->GetDeviceManager() : nullptr;
    };
    context.saveSettings = [this] { m_frame.SaveSettings(); };
    context.setCameraVolume = [this](int volume, const QString& key) {
        m_links.LiveCells().SetCameraVolume(volume, key);
    };
    pane->SetContext(std::move(context));
    m_cameraControl->strings.pane = pane;
    m_frame.DialogRegistry().Register(&m_cameraControl->strings);
    m_frame.SetPaneDialog(kPaneTool, pane);
}

CTasklPanelDlg* CameraController::TaskPane() const
{
    return qobject_cast<CTasklPanelDlg*>(m_frame.GetPaneDialog(kPaneTool));
}

// The selection feedback (MainFrameSelection.cpp) sets the ribbon; the pane shows the picked
// device's information, and the PTZ panel follows a camera.
// Only a connected camera has a settings page: nothing, the root or an NVR disables it.
void CameraController::ClearTaskPaneInfo()
{
    if (CTasklPanelDlg* pane = TaskPane()) {
        pane->ClearInfo();
        pane->EnableGroup(CTasklPanelDlg::GroupSettings, false, true);
    }
}

void CameraController::ShowTaskPaneNvrInfo(CDevice* device)
{
    CTasklPanelDlg* pane = TaskPane();
    if (pane && device && device->GetType() == CDevice::TypeNVR) {
        pane->ShowNVRInfo(static_cast<CNVSInfo*>(device));
        pane->EnableGroup(CTasklPanelDlg::GroupSettings, false, true);
    }
}

void CameraController::ShowTaskPaneCameraInfo(CSiteInfo* camera)
{
    CTasklPanelDlg* pane = TaskPane();
    if (!pane || !camera)
        return;
    // A camera the account may not use gets no settings page either.
    if (!pane->ShowCameraInfo(camera) || camera->IsConnectionLost()) {
        pane->EnableGroup(CTasklPanelDlg::GroupSettings, false, true);
    } else {
        pane->EnableGroup(CTasklPanelDlg::GroupSettings, true, true);
        pane->ShowCameraSettings(camera);
    }
}

CPanoramaManager* CameraController::PanoramaManager() const
{
    return m_cameraControl ? &m_cameraControl->engines : nullptr;
}

bool CameraController::DewarpCameraAccess(
    const QString& deviceId, CTileDewarper::CameraAccess& out) const
{
    CVyraClientDoc* doc = m_frame.Document();
    auto device = doc ? doc->GetDeviceManager().FindDeviceShared(deviceId) : nullptr;
    if (!device)
        return false;
    out.mac = device->GetMAC().toStdString();
    return true;
}

void CameraController::InstallDewarpHook(CLivePump& pump)
{
    if (!m_cameraControl)
        return;
    std::weak_ptr<CameraControlState> state = m_cameraControl;
    pump.SetDewarpHook([state](CViewerInfo& tile, const QImage& frame) -> const QImage* {
        auto s = state.lock();
        return s ? s->dewarper.Process(tile, frame) : nullptr;
    });
    // A tile that goes, or whose dewarping is switched off, takes its engine and buffers along.
    pump.Viewers().SetReleaseHook(this, [state](CViewerInfo& tile) {
        if (auto s = state.lock())
            s->dewarper.Forget(tile);
    });
}

bool CameraController::PanoramaSettingsOfCamera(
    const QString& key, CViewerDisplaySettings& out) const
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || key.isEmpty())
        return false;
    // The live tile of the camera, else its copy kept while another tab is in front.
    const CViewerManager& viewers = doc->GetViewerManager();
    QList<CViewerInfo*> tiles;
    if (viewers.GetViewersOfDevice(key, tiles)) {
        for (const CViewerInfo* tile : tiles)
            if (tile && tile->Display().PanoEnabled) {
                out = tile->Display();
                return true;
            }
    }
    for (const CViewerInfo* tile : viewers.StoredViewers(QStringLiteral("Liveview")))
        if (tile && tile->GetDeviceID() == key && tile->Display().PanoEnabled) {
            out = tile->Display();
            return true;
        }
    return false;
}

void CameraController::OpenPanoramaSettings(int cellIndex)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || !m_cameraControl || m_cameraControl->panoramaDialog)
        return;
    CViewerInfo* tile = nullptr;
    if (!doc->GetViewerManager().FindByCellIndex(cellIndex, &tile) || !tile)
        return;
    auto* dialog = new CPanoSettingDlg(m_frame.Window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    std::weak_ptr<CameraControlState> state = m_cameraControl;
    CPanoSettingDlg::Host host;
    host.viewers = &doc->GetViewerManager();
    host.engineOf = [state](CViewerInfo& t) -> CPanorama* {
        auto s = state.lock();
        CPanorama* e = t.Display().Panorama;
        return s && e && s->engines.Holds(e) ? e : nullptr;
    };
    // The preview's engine goes by its number once the dialog's work is done.
    host.releaseEngine = [state](CPanorama* engine) {
        auto s = state.lock();
        const int id = s && engine ? s->engines.IdOf(engine) : 0;
        if (!id)
            return;
        QTimer::singleShot(0, QCoreApplication::instance(), [state, id] {
            if (auto s2 = state.lock())
                s2->engines.RemoveById(id);
        });
    };
    // A camera that only the preview held (its cell let go of it meanwhile) stops with the
    // preview, as with a closed cell's last tile; not beside the stops of the shown streams.
    host.previewGone = [this, state](const QString& key) {
        if (state.expired() || m_frame.IsClosing() || key.isEmpty())
            return;
        if (m_links.DeviceWorkers().StopsRunning() > 0) {
            m_links.DeviceWorkers().AfterStops([this, state, key] {
                if (!state.expired())
                    StopUnshownDevice(key);
            });
            return;
        }
        StopUnshownDevice(key);
    };
    dialog->SetViewer(std::move(host), 1, cellIndex, tile->GetViewerID());
    dialog->resize(760, 400);
    dialog->show();
    if (!dialog->Open()) {
        dialog->close();
        return;
    }
    m_cameraControl->panoramaDialog = dialog;
}

void CameraController::StopUnshownDevice(const QString& key)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (doc && !m_frame.IsClosing() && !doc->GetViewerManager().HasDevice(key))
        doc->GetDeviceManager().StopDevice(key);
}

QDialog* CameraController::PanoramaSettingsDialog() const
{
    return m_cameraControl ? m_cameraControl->panoramaDialog.data() : nullptr;
}

void CameraController::ReleasePanorama(CPanorama* engine)
{
    CPanoramaManager* engines = PanoramaManager();
    const int id = engines && engine ? engines->IdOf(engine) : 0;
    if (id)
        m_frame.PostFrameCommand(kReleasePanorama, id);
}

void CameraController::OnReleasePanorama(int engineId)
{
    CPanoramaManager* engines = PanoramaManager();
    if (engines && engineId > 0 && engines->Find(engineId))
        engines->RemoveById(engineId);
}

} // namespace vyra
