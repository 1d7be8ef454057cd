// The frame's instant-playback pop-ups: 32892 opens one for a camera of an NVR at the cursor,
// 32895 (posted by a pop-up's worker after its close run) forgets and frees it, and the tab
// change, a change of user and the shutdown close them all.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "playback/InstantPBCamViewDlg.h"
#include "playback/InstantPlaybackPopups.h"

#include <QCursor>

namespace vyra {

// Commands carry a request or a key in their argument, and both kinds act on one collection of
// pop-ups that the frame owns and creates only when a pop-up is first opened. Opening fills in the
// key by which the pop-up is then shown and later forgotten. The collection gets camera settings
// and access through callbacks into the frame. Closing and forgetting never create it, and the
// shutdown step closes the pop-ups before freeing it.
static_assert(cmd::kOpenInstantPlayback == kOpenInstantPlaybackCommand);
static_assert(cmd::kForgetInstantPlayback == kForgetInstantPlaybackCommand);

namespace {

constexpr int kInstantPlaybackConnected = 32893;

} // namespace

// Deleting needs the complete type: with only a forward declaration in view, the destructor would
// not be run reliably. The body therefore belongs here, where the class's header is included.
void CMainFrame::InstantPopupsDeleter::operator()(CInstantPlaybackPopups* popups) const
{
    delete popups;
}

void CMainFrame::RegisterInstantPlaybackCommands()
{
    RegisterCommand(kInstantPlaybackConnected, [](int, const QVariant&) { PumpMessages(100); });
    RegisterCommand(cmd::kOpenInstantPlayback, [this](int, const QVariant& arg) {
        PumpMessages(100);
        if (!arg.canConvert<InstantPlaybackRequest>())
            return;
        // The key is an output of the open call, so the pop-up is shown only after that call
        // succeeds.
        QString key;
        if (OpenInstantPlaybackPopup(arg.value<InstantPlaybackRequest>(), key))
            ShowInstantPlaybackPopup(key);
    });
    RegisterCommand(cmd::kForgetInstantPlayback, [this](int, const QVariant& arg) {
        PumpMessages(100);
        const QString key = arg.toString();
        if (!key.isEmpty())
            ForgetInstantPlaybackPopup(key);
    });
    AddShutdownStep(kShutdownDevices - 5, QStringLiteral("instant playback pop-ups"), [this] {
        CloseAllInstantPlaybackPopups();
        m_instantPopups.reset();
    });
}

CInstantPlaybackPopups* CMainFrame::InstantPlaybackPopups()
{
    // Without a document nothing is created and the caller gets null, so a later call tries again.
    if (!m_instantPopups) {
        CVyraClientDoc* doc = Document();
        if (!doc)
            return nullptr;
        m_instantPopups.reset(new CInstantPlaybackPopups(doc->GetDeviceManager(), this));
        m_instantPopups->SetPanoramaSource([this](const QString& key, CViewerDisplaySettings& out) {
            return PanoramaSettingsOfCamera(key, out);
        });
        m_instantPopups->SetCameraLookup(
            [this](const QString& deviceId, CTileDewarper::CameraAccess& out) {
                return DewarpCameraAccess(deviceId, out);
            });
    }
    return m_instantPopups.get();
}

bool CMainFrame::OpenInstantPlaybackPopup(const InstantPlaybackRequest& request, QString& key)
{
    key.clear();
    CInstantPlaybackPopups* popups = InstantPlaybackPopups();
    return popups && popups->Open(request, key, QCursor::pos());
}

void CMainFrame::ShowInstantPlaybackPopup(const QString& key)
{
    if (m_instantPopups)
        m_instantPopups->Show(key);
}

void CMainFrame::ForgetInstantPlaybackPopup(const QString& key)
{
    if (m_instantPopups && Document())
        m_instantPopups->Forget(key);
}

bool CMainFrame::CloseAllInstantPlaybackPopups()
{
    // When no pop-up was ever requested there is nothing to close, and that counts as success.
    if (!m_instantPopups) {
        Trace(QStringLiteral("==========All Instant PB Device Disonnect done!!==========\r\n"));
        return true;
    }
    return m_instantPopups->CloseAll();
}

// Finds the first tile of the camera with panorama switched on and copies its display settings. If
// the camera fills two tiles and only the second has it on, the second one's settings are
// returned. On false, out is left as the caller passed it.
bool CMainFrame::PanoramaSettingsOfCamera(const QString& key, CViewerDisplaySettings& out) const
{
    CVyraClientDoc* doc = Document();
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
    // Reached also when the camera has tiles in the current view but none of them has panorama on.
    for (const CViewerInfo* tile : viewers.StoredViewers(QStringLiteral("Liveview")))
        if (tile && tile->GetDeviceID() == key && tile->Display().PanoEnabled) {
            out = tile->Display();
            return true;
        }
    return false;
}

} // namespace vyra
