#pragma once

// The frame's instant-playback pop-ups: five in all (a sixth closes the oldest that is not
// already closing), listed in opening order and mapped by the pop-up's own key (playback-device
// ID "/" camera ID), so one camera may have several, one per event stretch; asking again for a
// stretch that is open raises its pop-up. A pop-up leaves the list when it is closed and the map
// when its worker's 32895 makes the frame forget it.
//
// User-interface thread only. The lock guards the list and the map against the frame's own
// nested waits, as the close-all wait dispatches 32895 while it walks.

#include "cameractl/TileDewarper.h"
#include "liveview/ViewerInfo.h"
#include "platform/core/CriticalSection.h"
#include "playback/InstantPlaybackRequest.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

#include <map>
#include <memory>
#include <vector>

class CDeviceManager;
class CInstantPBCamViewDlg;
namespace vyra {
class CommandTarget;
}

inline constexpr int kOpenInstantPlaybackCommand = 32892; // argument: InstantPlaybackRequest
inline constexpr int kForgetInstantPlaybackCommand = 32895; // argument: the pop-up's key

class CInstantPlaybackPopups {
public:
    static constexpr int kMaxPopups = 5;

    CInstantPlaybackPopups(CDeviceManager& devices, vyra::CommandTarget* frame);
    ~CInstantPlaybackPopups();

    // Opens a pop-up (hidden and disabled) for the request's camera, centred on cursor and
    // moved (or shrunk) to lie wholly, with its frame, in screenArea when that is valid. Under
    // X11 the window manager frames a window only after it is mapped, so until then the frame
    // is taken to be frameEstimate (the main window's own frame). False, with key empty, for an
    // unknown camera, one without an NVR, a current user without the playback right or the
    // camera (or logged out), or a request whose pop-up is open (that pop-up is raised).
    bool Open(const InstantPlaybackRequest& request, QString& key, const QPoint& cursor,
        const QRect& screenArea = QRect(), const QMargins& frameEstimate = QMargins());
    // Where a window of that inner size goes (its inner rectangle): with its frame centred on
    // cursor and inside area (the area's centre when the cursor is outside it).
    static QRect PlaceOnScreen(
        QSize size, const QPoint& cursor, const QRect& area, const QMargins& frame = QMargins());
    void Show(const QString& key);
    // Forgets and frees the pop-up of that key (unknown keys: nothing).
    void Forget(const QString& key);
    // Closes every listed pop-up and waits, with events running, until all their close runs
    // have ended. The map keeps them until their 32895 arrives.
    bool CloseAll();
    // Closes, without waiting, every pop-up whose camera the current user may no longer play
    // back (an account edit took it away); the others play on. Returns how many it closed.
    int CloseRefused();

    // Where a new pop-up takes its dewarping from: the panorama settings the operator gave the
    // camera (by its device key) elsewhere, false for none; and how kits 2 and 3 reach it.
    using PanoramaSource
        = std::function<bool(const QString& cameraKey, CViewerDisplaySettings& out)>;
    void SetPanoramaSource(PanoramaSource source) { m_panoramaSource = std::move(source); }
    using CameraLookup = std::function<bool(const QString&, CTileDewarper::CameraAccess&)>;
    void SetCameraLookup(CameraLookup lookup) { m_cameraLookup = std::move(lookup); }
    // Copies the panorama part of the settings (switch, kit, lens, position, mode, positions).
    static void CopyPanoramaSettings(
        const CViewerDisplaySettings& from, CViewerDisplaySettings& to);

    // The current user may play back the camera of that device key.
    static bool MayPlayBack(const QString& cameraKey);

    int Count() const { return int(m_map.size()); }
    const QStringList& Keys() const { return m_keys; }
    CInstantPBCamViewDlg* Find(const QString& key) const;
    // The first listed pop-up of that camera that is not closing, or null.
    CInstantPBCamViewDlg* FindOpenForCamera(const QString& cameraKey) const;
    // The pop-up playing that camera's stretch (event time and length) that is not closing, or
    // null.
    CInstantPBCamViewDlg* FindOpenForRequest(
        const QString& cameraKey, const InstantPlaybackRequest& request) const;

private:
    CDeviceManager& m_devices;
    vyra::CommandTarget* m_frame;
    QStringList m_keys; // opening order, oldest first
    struct Placement {
        QRect area; // the screen area the pop-up must lie in
        QMargins frameEstimate; // its frame until the window manager has framed it
    };
    std::map<QString, Placement> m_areas;
    std::map<QString, std::unique_ptr<CInstantPBCamViewDlg>> m_map;
    mutable vyra::CriticalSection m_lock;
    PanoramaSource m_panoramaSource;
    CameraLookup m_cameraLookup;
};
