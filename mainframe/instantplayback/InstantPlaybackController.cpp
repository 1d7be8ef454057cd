// The instant-playback pop-ups: 32892 opens one for a camera of an NVR at the cursor, 32895
// (posted by a pop-up's worker after its close run) forgets and frees it, and the tab change, a
// change of user and the shutdown close them all.
#include "mainframe/instantplayback/InstantPlaybackController.h"

#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/cameracontrol/ICameraControl.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "playback/InstantPBCamViewDlg.h"
#include "playback/InstantPlaybackPopups.h"

#include <QCursor>
#include <QScreen>
#include <QWidget>

namespace vyra {

static_assert(cmd::kOpenInstantPlayback == kOpenInstantPlaybackCommand);
static_assert(cmd::kForgetInstantPlayback == kForgetInstantPlaybackCommand);

namespace {

constexpr int kInstantPlaybackConnected = 32893;

} // namespace

void InstantPlaybackController::InstantPopupsDeleter::operator()(
    CInstantPlaybackPopups* popups) const
{
    delete popups;
}

InstantPlaybackController::InstantPlaybackController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    links.Use(static_cast<IInstantPlayback&>(*this));
}

InstantPlaybackController::~InstantPlaybackController() = default;

void InstantPlaybackController::RegisterCommands()
{
    m_frame.RegisterCommand(
        kInstantPlaybackConnected, [](int, const QVariant&) { PumpMessages(100); }, {});
    m_frame.RegisterCommand(cmd::kOpenInstantPlayback,
        [this](int, const QVariant& arg) {
            if (!arg.canConvert<InstantPlaybackRequest>())
                return;
            const InstantPlaybackRequest request = arg.value<InstantPlaybackRequest>();
            const int askedOn = request.tab >= 0 ? request.tab : m_frame.CurrentTab();
            PumpMessages(100);
            // The pause ran events: a change of tab since the request (or the one this runs
            // inside) closes the pop-ups, and one opened now would stay over the other tab.
            if (m_frame.IsTabChanging() || m_frame.CurrentTab() != askedOn)
                return;
            // Asked when it runs (it is posted): a logged-in user with the Playback right, and a
            // camera that user may use.
            CAccount account;
            g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
            if (g_bLoggedOut || !account.HasAuthority_Playback()
                || !account.IsDeviceAllowed(request.cameraKey))
                return;
            QString key;
            if (OpenInstantPlaybackPopup(request, key))
                ShowInstantPlaybackPopup(key);
        },
        {});
    m_frame.RegisterCommand(cmd::kForgetInstantPlayback,
        [this](int, const QVariant& arg) {
            PumpMessages(100);
            const QString key = arg.toString();
            if (!key.isEmpty())
                ForgetInstantPlaybackPopup(key);
        },
        {});
    m_frame.AddShutdownStep(
        IFrameServices::kShutdownInstantPopups, QStringLiteral("instant playback pop-ups"), [this] {
            CloseAllInstantPlaybackPopups();
            // A close confirmed during a tab change's wait for the pop-ups runs here, inside
            // that wait: the pop-ups go once it has returned.
            if (m_closeAllDepth > 0)
                m_releasePending = true;
            else
                m_instantPopups.reset();
        });
}

CInstantPlaybackPopups* InstantPlaybackController::InstantPlaybackPopups()
{
    if (!m_instantPopups) {
        CVyraClientDoc* doc = m_frame.Document();
        if (!doc)
            return nullptr;
        m_instantPopups.reset(
            new CInstantPlaybackPopups(doc->GetDeviceManager(), m_frame.Target()));
        m_instantPopups->SetPanoramaSource([this](const QString& key, CViewerDisplaySettings& out) {
            return m_links.CameraControl().PanoramaSettingsOfCamera(key, out);
        });
        m_instantPopups->SetCameraLookup(
            [this](const QString& deviceId, CTileDewarper::CameraAccess& out) {
                return m_links.CameraControl().DewarpCameraAccess(deviceId, out);
            });
    }
    return m_instantPopups.get();
}

bool InstantPlaybackController::OpenInstantPlaybackPopup(
    const InstantPlaybackRequest& request, QString& key)
{
    key.clear();
    // The exit may have run its steps inside the pump before this (the pop-ups closed, the
    // devices disconnected): nothing opens, and no playback NVR connects, once it is under way.
    if (m_frame.IsClosing())
        return false;
    CInstantPlaybackPopups* popups = InstantPlaybackPopups();
    // The pop-up opens on the screen that holds the main window, whole. Until the window
    // manager frames it, its frame is taken to be like the main window's.
    QRect area;
    QMargins frame;
    if (QWidget* window = m_frame.Window()) {
        if (QScreen* screen = window->screen())
            area = screen->availableGeometry();
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
            outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    return popups && popups->Open(request, key, QCursor::pos(), area, frame);
}

void InstantPlaybackController::ShowInstantPlaybackPopup(const QString& key)
{
    if (m_instantPopups)
        m_instantPopups->Show(key);
}

void InstantPlaybackController::ForgetInstantPlaybackPopup(const QString& key)
{
    if (m_instantPopups && m_frame.Document())
        m_instantPopups->Forget(key);
}

bool InstantPlaybackController::CloseAllInstantPlaybackPopups()
{
    if (!m_instantPopups) {
        Trace(QStringLiteral("==========All Instant PB Device Disonnect done!!==========\r\n"));
        return true;
    }
    ++m_closeAllDepth;
    const bool closed = m_instantPopups->CloseAll();
    if (--m_closeAllDepth == 0 && m_releasePending) {
        m_releasePending = false;
        m_instantPopups.reset();
    }
    return closed;
}

void InstantPlaybackController::CloseRefusedInstantPlaybackPopups()
{
    if (m_instantPopups)
        m_instantPopups->CloseRefused();
}

bool InstantPlaybackController::HasInstantPlaybackPopups() const
{
    return m_instantPopups && m_instantPopups->Count() > 0 && !m_instantPopups->Keys().isEmpty();
}

} // namespace vyra
