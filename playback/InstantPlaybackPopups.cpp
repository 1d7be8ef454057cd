#include "playback/InstantPlaybackPopups.h"

#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "playback/InstantPBCamViewDlg.h"
#include "playback/OnePanePlayer.h"

#include <algorithm>

CInstantPlaybackPopups::CInstantPlaybackPopups(CDeviceManager& devices, vyra::CommandTarget* frame)
    : m_devices(devices)
    , m_frame(frame)
{
}

CInstantPlaybackPopups::~CInstantPlaybackPopups()
{
    // Each pop-up's destructor runs its close run and joins its worker.
    m_map.clear();
}

CInstantPBCamViewDlg* CInstantPlaybackPopups::Find(const QString& key) const
{
    const auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : it->second.get();
}

CInstantPBCamViewDlg* CInstantPlaybackPopups::FindOpenForCamera(const QString& cameraKey) const
{
    for (const QString& key : m_keys) {
        CInstantPBCamViewDlg* popup = Find(key);
        if (popup && popup->CameraKey() == cameraKey && !popup->IsClosed())
            return popup;
    }
    return nullptr;
}

CInstantPBCamViewDlg* CInstantPlaybackPopups::FindOpenForRequest(
    const QString& cameraKey, const InstantPlaybackRequest& request) const
{
    for (const auto& [key, popup] : m_map) {
        const InstantPlaybackRequest& open = popup->Request();
        if (popup->CameraKey() == cameraKey && open.time == request.time
            && open.seconds == request.seconds && !popup->IsClosed())
            return popup.get();
    }
    return nullptr;
}

QRect CInstantPlaybackPopups::PlaceOnScreen(QSize size, const QPoint& cursor, const QRect& area)
{
    if (!area.isValid())
        return QRect(cursor - QPoint(size.width() / 2, size.height() / 2), size);
    size = size.boundedTo(area.size());
    // A cursor off that screen (another screen, or none known) gives the screen's centre.
    const QPoint anchor = area.contains(cursor) ? cursor : area.center();
    QRect r(anchor - QPoint(size.width() / 2, size.height() / 2), size);
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
    return r;
}

bool CInstantPlaybackPopups::Open(const InstantPlaybackRequest& request, QString& key,
    const QPoint& cursor, const QRect& screenArea)
{
    key.clear();
    CSiteInfo* camera = nullptr;
    if (!m_devices.FindChannel(request.cameraKey, camera) || !camera || !camera->GetParent())
        return false;
    if (CInstantPBCamViewDlg* open = FindOpenForRequest(camera->GetFullID(), request)) {
        open->raise();
        open->activateWindow();
        return false;
    }
    if (int(m_map.size()) + 1 > kMaxPopups) {
        vyra::CsLock lock(m_lock);
        for (const QString& k : m_keys) {
            CInstantPBCamViewDlg* oldest = Find(k);
            if (oldest && !oldest->IsClosed()) {
                oldest->SetCloseRequested(true);
                oldest->OnClose();
                break;
            }
        }
    }
    auto popup = std::make_unique<CInstantPBCamViewDlg>(m_frame);
    QString viewerId;
    if (popup->OpenInstantPlayback(camera, request)) {
        popup->CreateVideoPane(camera, viewerId);
        // The pop-up dewarps as the camera is dewarped elsewhere, with engines of its own.
        CViewerDisplaySettings settings;
        if (m_panoramaSource && m_panoramaSource(camera->GetFullID(), settings))
            CopyPanoramaSettings(settings, popup->Player().Pane().Display());
        if (m_cameraLookup)
            popup->Player().SetCameraLookup(m_cameraLookup);
    }
    const QString nvrName = camera->GetParent()->GetName();
    popup->setWindowTitle(QStringLiteral("%1/%2").arg(nvrName, camera->GetName()));
    key = popup->Key();
    // Centred on the cursor, wholly on the screen of the main window.
    const QRect frame = popup->frameGeometry();
    const QSize decoration = frame.size() - popup->size();
    const QRect r = PlaceOnScreen(frame.size(), cursor, screenArea);
    if (r.size() != frame.size())
        popup->resize(r.size() - decoration);
    popup->move(r.topLeft());
    popup->hide();
    popup->setEnabled(false);
    CInstantPBCamViewDlg* raw = popup.get();
    {
        vyra::CsLock lock(m_lock);
        m_keys.append(key);
        m_map[key] = std::move(popup);
    }
    m_areas[key] = screenArea;
    raw->raise();
    return true;
}

void CInstantPlaybackPopups::Show(const QString& key)
{
    if (CInstantPBCamViewDlg* popup = Find(key)) {
        popup->show();
        // The window's frame is known once it is shown: it too stays on the screen.
        const auto area = m_areas.find(key);
        if (area != m_areas.end() && area->second.isValid()) {
            const QRect frame = popup->frameGeometry();
            const QPoint middle(frame.width() / 2, frame.height() / 2);
            const QRect r = PlaceOnScreen(frame.size(), frame.topLeft() + middle, area->second);
            if (r.topLeft() != frame.topLeft())
                popup->move(popup->pos() + (r.topLeft() - frame.topLeft()));
        }
        popup->setEnabled(true);
        popup->raise();
        popup->activateWindow();
    }
}

void CInstantPlaybackPopups::Forget(const QString& key)
{
    std::unique_ptr<CInstantPBCamViewDlg> gone;
    {
        vyra::CsLock lock(m_lock);
        m_keys.removeOne(key);
        m_areas.erase(key);
        const auto it = m_map.find(key);
        if (it == m_map.end())
            return;
        gone = std::move(it->second);
        m_map.erase(it);
    }
    // A handler of the pop-up may still be on the stack (a nested wait): free it later.
    gone->hide();
    gone.release()->deleteLater();
}

bool CInstantPlaybackPopups::CloseAll()
{
    std::vector<QString> closing;
    for (const auto& [key, popup] : m_map) {
        bool listed = false;
        {
            vyra::CsLock lock(m_lock);
            listed = m_keys.removeOne(key);
        }
        if (!listed)
            continue; // already closing
        popup->OnClose();
        closing.push_back(key);
    }
    // Their close runs post 32895, which this wait may dispatch: look each one up again.
    vyra::WaitPumping(
        [&] {
            for (const QString& key : closing)
                if (const CInstantPBCamViewDlg* popup = Find(key); popup && !popup->CloseRunEnded())
                    return false;
            return true;
        },
        -1);
    vyra::Trace(QStringLiteral("==========All Instant PB Device Disonnect done!!==========\r\n"));
    return true;
}

void CInstantPlaybackPopups::CopyPanoramaSettings(
    const CViewerDisplaySettings& from, CViewerDisplaySettings& to)
{
    to.PanoEnabled = from.PanoEnabled;
    to.PanoSdkType = from.PanoSdkType;
    to.PanoCamPos = from.PanoCamPos;
    to.PanoDisplayMode = from.PanoDisplayMode;
    to.PanoLensType = from.PanoLensType;
    for (int i = 0; i < 3; ++i)
        to.PanoText[i] = from.PanoText[i];
    to.DisplayTypes = from.DisplayTypes;
}
