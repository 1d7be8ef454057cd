#pragma once

// The frame's instant-playback pop-ups: at most one per camera and five in all (a sixth closes
// the oldest that is not already closing), listed in opening order and mapped by the pop-up's
// own key (playback-device ID "/" camera ID). A pop-up leaves the list when it is closed and the
// map when its worker's 32895 makes the frame forget it.
//
// User-interface thread only. The lock guards the list and the map against the frame's own
// nested waits, as the close-all wait dispatches 32895 while it walks.

#include "platform/core/CriticalSection.h"
#include "playback/InstantPlaybackRequest.h"

#include <QPoint>
#include <QString>
#include <QStringList>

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

    // Opens a pop-up (hidden and disabled) for the request's camera, centred on cursor. False,
    // with key empty, for an unknown camera, one without an NVR, or one whose pop-up is open.
    bool Open(const InstantPlaybackRequest& request, QString& key, const QPoint& cursor);
    void Show(const QString& key);
    // Forgets and frees the pop-up of that key (unknown keys: nothing).
    void Forget(const QString& key);
    // Closes every listed pop-up and waits, with events running, until all their close runs
    // have ended. The map keeps them until their 32895 arrives.
    bool CloseAll();

    int Count() const { return int(m_map.size()); }
    const QStringList& Keys() const { return m_keys; }
    CInstantPBCamViewDlg* Find(const QString& key) const;
    // The pop-up showing that camera that is not closing, or null.
    CInstantPBCamViewDlg* FindOpenForCamera(const QString& cameraKey) const;

private:
    CDeviceManager& m_devices;
    vyra::CommandTarget* m_frame;
    QStringList m_keys; // opening order, oldest first
    std::map<QString, std::unique_ptr<CInstantPBCamViewDlg>> m_map;
    mutable vyra::CriticalSection m_lock;
};
