#pragma once
// The alarm that watches one map camera: when that camera's event arrives it records the
// camera's icon in every map canvas showing it; the canvas pops the camera up and marks its
// icon on its own timers.
//
// Execute runs on the event dispatch thread and only compares the key: the look-ups of the
// device copies and the canvases' icons, which the user-interface thread changes, run there,
// posted, under g_alarmPopWndLock (then the canvas's alarm lock inside it).

#include "events/Alarm.h"
#include "platform/core/CriticalSection.h"

namespace vyra {

inline constexpr const char* kAlarmPopWndTypeGuid = "82D21F41-FBE0-4FA9-82D0-88A4FA2BA335";

extern CriticalSection g_alarmPopWndLock;

class CAlarmPopWnd : public CAlarm {
public:
    CAlarmPopWnd();

    // The watched camera's device key (the NVR ID, "/" and the site ID).
    void SetSource(const QString& key) { m_strSource = key; }
    QString GetSource() const { return m_strSource; }

    // For an event of the watched camera, posts RecordMapAlarm(source) to the UI thread.
    void Execute(CEventObject* event) override;
    std::shared_ptr<CAlarm> Clone() const override;

    // The recording itself (UI thread): when the key's NVR is in the device copies and still
    // has that channel, every registered canvas with icons gets the index of the first icon
    // whose ID is the key. Returns the number of canvases recorded.
    static int RecordMapAlarm(const QString& key);

    QString m_strSource;
};

} // namespace vyra
