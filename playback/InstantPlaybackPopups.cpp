#include "playback/InstantPlaybackPopups.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "playback/InstantPBCamViewDlg.h"
#include "playback/OnePanePlayer.h"

#include <QEvent>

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

bool CInstantPlaybackPopups::MayPlayBack(const QString& cameraKey)
{
    CAccount account;
    return !g_bLoggedOut && g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account)
        && account.HasAuthority_Playback() && account.IsDeviceAllowed(cameraKey);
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

QRect CInstantPlaybackPopups::PlaceOnScreen(
    QSize size, const QPoint& cursor, const QRect& area, const QMargins& frame)
{
    QSize framed = size.grownBy(frame);
    if (!area.isValid())
        return QRect(cursor - QPoint(framed.width() / 2, framed.height() / 2), framed)
            .marginsRemoved(frame);
    framed = framed.boundedTo(area.size());
    // A cursor off that screen (another screen, or none known) gives the screen's centre.
    const QPoint anchor = area.contains(cursor) ? cursor : area.center();
    QRect r(anchor - QPoint(framed.width() / 2, framed.height() / 2), framed);
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
    return r.marginsRemoved(frame);
}

namespace {

// The window's frame once the window manager has framed it; estimate until then.
QMargins FrameOf(const QWidget* window, const QMargins& estimate)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    if (frame == inner)
        return estimate;
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
        frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

// Moves (or shrinks) a top-level window so that it lies, with its frame, wholly in area. A
// window not yet framed goes with its frame's corner at pos(), as the window manager puts it.
void KeepOnArea(QWidget* window, const QRect& area, const QMargins& estimate)
{
    const QMargins frame = FrameOf(window, estimate);
    const QSize framed = window->size().grownBy(frame);
    const QPoint middle(framed.width() / 2, framed.height() / 2);
    const QRect r = CInstantPlaybackPopups::PlaceOnScreen(
        window->size(), window->pos() + middle, area, frame);
    if (r.size() != window->size())
        window->resize(r.size());
    const QPoint to = r.topLeft() - QPoint(frame.left(), frame.top());
    if (to != window->pos())
        window->move(to);
}

// Places the pop-up once more when the window manager's frame becomes known after showing.
class FramedPlacer : public QObject {
public:
    FramedPlacer(QWidget* window, const QRect& area)
        : QObject(window)
        , m_window(window)
        , m_area(area)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window
            && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            && m_window->frameGeometry() != m_window->geometry()) {
            m_window->removeEventFilter(this);
            KeepOnArea(m_window, m_area, QMargins());
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
    QRect m_area;
};

} // namespace

bool CInstantPlaybackPopups::Open(const InstantPlaybackRequest& request, QString& key,
    const QPoint& cursor, const QRect& screenArea, const QMargins& frameEstimate)
{
    key.clear();
    // Held for the whole open (its waits included): the NVR's reconnect may rebuild its
    // channels meanwhile.
    const std::shared_ptr<CSiteInfo> held = m_devices.FindChannelShared(request.cameraKey);
    CSiteInfo* camera = held.get();
    if (!camera || !camera->GetParent())
        return false;
    // The request may have waited for the user who made it to leave: the user now at the
    // window needs the playback right and the camera.
    if (!MayPlayBack(camera->GetFullID()))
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
    // Centred on the cursor, wholly on the screen of the main window, frame and all.
    const QMargins frame = FrameOf(popup.get(), frameEstimate);
    const QRect r = PlaceOnScreen(popup->size(), cursor, screenArea, frame);
    if (r.size() != popup->size())
        popup->resize(r.size());
    popup->move(r.topLeft() - QPoint(frame.left(), frame.top()));
    popup->hide();
    popup->setEnabled(false);
    CInstantPBCamViewDlg* raw = popup.get();
    {
        vyra::CsLock lock(m_lock);
        m_keys.append(key);
        m_map[key] = std::move(popup);
    }
    m_areas[key] = { screenArea, frameEstimate };
    raw->raise();
    return true;
}

void CInstantPlaybackPopups::Show(const QString& key)
{
    if (CInstantPBCamViewDlg* popup = Find(key)) {
        const auto placed = m_areas.find(key);
        const bool keepOn = placed != m_areas.end() && placed->second.area.isValid();
        // The window manager may frame the window only after it is mapped: place it again then.
        if (keepOn && popup->frameGeometry() == popup->geometry())
            new FramedPlacer(popup, placed->second.area);
        popup->show();
        if (keepOn)
            KeepOnArea(popup, placed->second.area, placed->second.frameEstimate);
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

int CInstantPlaybackPopups::CloseRefused()
{
    // Closed as its own window closes it: it stays listed until its 32895, so a close-all
    // still waits for its close run.
    int closed = 0;
    for (const auto& [key, popup] : m_map) {
        if (popup->IsClosed() || MayPlayBack(popup->CameraKey()))
            continue;
        popup->OnClose();
        ++closed;
    }
    return closed;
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
