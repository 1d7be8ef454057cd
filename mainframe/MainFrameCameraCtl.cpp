// The main window's part in camera control: it makes the task pane with the PTZ panel and
// the device information, and fills it with the device the operator picked.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "cameractl/PanoSettingDlg.h"
#include "cameractl/Panorama.h"
#include "cameractl/PanoramaManager.h"
#include "cameractl/TasklPanelDlg.h"
#include "cameractl/TileDewarper.h"
#include "liveview/LivePump.h"
#include "liveview/ViewerManager.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <QObject>

namespace vyra {

namespace {

constexpr int kReleasePanorama = 2023; // a cell or the panorama dialog lets an engine go

} // namespace

// The task pane's texts in the dialog registry. It lives with the frame's other members, so the
// registry never holds it longer than it exists; the pane may go first.
class TaskPaneStrings : public IDialog {
public:
    void ReloadString() override
    {
        if (pane)
            pane->ReloadString();
    }
    QPointer<CTasklPanelDlg> pane;
};

struct CMainFrame::CameraControlState {
    TaskPaneStrings strings;
    CPanoramaManager engines;
    CTileDewarper dewarper { engines };
    QPointer<CPanoSettingDlg> panoramaDialog;
};

void CMainFrame::CreateCameraControl()
{
    RegisterCommand(
        kReleasePanorama, [this](int, const QVariant& arg) { OnReleasePanorama(arg.toInt()); });
    m_cameraControl = std::make_shared<CameraControlState>();
    // Kits 2 and 3 know the tile's camera by its MAC text and ask it over HTTP.
    m_cameraControl->dewarper.SetCameraLookup(
        [this](const QString& deviceId, CTileDewarper::CameraAccess& out) {
            return DewarpCameraAccess(deviceId, out);
        });
    // An open panorama dialog goes before the tiles it works on.
    AddShutdownStep(kShutdownPanes, QStringLiteral("panorama settings"), [this] {
        if (m_cameraControl && m_cameraControl->panoramaDialog)
            m_cameraControl->panoramaDialog->reject();
    });
    auto* pane = new CTasklPanelDlg(this);
    pane->hide();
    CTasklPanelDlg::Context context;
    context.devices = [this]() -> CDeviceManager* {
        CVyraClientDoc* doc = Document();
        return doc ? &doc->GetDeviceManager() : nullptr;
    };
    context.saveSettings = [this] { SaveSettings(); };
    pane->SetContext(std::move(context));
    m_cameraControl->strings.pane = pane;
    m_dialogRegistry.Register(&m_cameraControl->strings);
    SetPaneDialog(kPaneTool, pane);
}

CTasklPanelDlg* CMainFrame::TaskPane() const
{
    return qobject_cast<CTasklPanelDlg*>(GetPaneDialog(kPaneTool));
}

// The selection feedback (MainFrameSelection.cpp) sets the ribbon; the pane shows the picked
// device's information, and the PTZ panel follows a camera.
void CMainFrame::ClearTaskPaneInfo()
{
    if (CTasklPanelDlg* pane = TaskPane())
        pane->ClearInfo();
}

void CMainFrame::ShowTaskPaneNvrInfo(CDevice* device)
{
    CTasklPanelDlg* pane = TaskPane();
    if (pane && device && device->GetType() == CDevice::TypeNVR)
        pane->ShowNVRInfo(static_cast<CNVSInfo*>(device));
}

void CMainFrame::ShowTaskPaneCameraInfo(CSiteInfo* camera)
{
    CTasklPanelDlg* pane = TaskPane();
    if (!pane || !camera)
        return;
    pane->ShowCameraInfo(camera);
    if (camera->IsConnectionLost()) {
        pane->EnableGroup(CTasklPanelDlg::GroupSettings, false, true);
    } else {
        pane->EnableGroup(CTasklPanelDlg::GroupSettings, true, true);
        pane->ShowCameraSettings(camera);
    }
}

CPanoramaManager* CMainFrame::PanoramaManager() const
{
    return m_cameraControl ? &m_cameraControl->engines : nullptr;
}

bool CMainFrame::DewarpCameraAccess(const QString& deviceId, CTileDewarper::CameraAccess& out) const
{
    CVyraClientDoc* doc = Document();
    auto device = doc ? doc->GetDeviceManager().FindDeviceShared(deviceId) : nullptr;
    if (!device)
        return false;
    out.mac = device->GetMAC().toStdString();
    out.host = device->GetIP().toStdString();
    out.user = device->GetUsername().toStdString();
    out.password = device->GetPassword().toStdString();
    const auto* site = dynamic_cast<const CSiteInfo*>(device.get());
    out.port = site ? site->GetHttpPort() : 80;
    return true;
}

void CMainFrame::InstallDewarpHook(CLivePump& pump)
{
    if (!m_cameraControl)
        return;
    std::weak_ptr<CameraControlState> state = m_cameraControl;
    pump.SetDewarpHook([state](CViewerInfo& tile, const QImage& frame) -> const QImage* {
        auto s = state.lock();
        return s ? s->dewarper.Process(tile, frame) : nullptr;
    });
}

void CMainFrame::OpenPanoramaSettings(int cellIndex)
{
    CVyraClientDoc* doc = Document();
    if (!doc || !m_cameraControl || m_cameraControl->panoramaDialog)
        return;
    CViewerInfo* tile = nullptr;
    if (!doc->GetViewerManager().FindByCellIndex(cellIndex, &tile) || !tile)
        return;
    auto* dialog = new CPanoSettingDlg(this);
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
    dialog->SetViewer(std::move(host), 1, cellIndex, tile->GetViewerID());
    dialog->resize(760, 400);
    dialog->show();
    if (!dialog->Open()) {
        dialog->close();
        return;
    }
    m_cameraControl->panoramaDialog = dialog;
}

QDialog* CMainFrame::PanoramaSettingsDialog() const
{
    return m_cameraControl ? m_cameraControl->panoramaDialog.data() : nullptr;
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
