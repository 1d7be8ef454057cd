#pragma once

// The events engine, the event panes and the pop-up options as the other concerns see them.

#include <QString>

namespace vyra {

class IEvents {
public:
    virtual ~IEvents() = default;
    virtual void SetupCameraEventDispatch() = 0;
    virtual bool ReloadEventDispatch() = 0;
    virtual void RefreshAdvEventDeviceTree() = 0;
    virtual void ApplyAdvEventSetting(int rowLimit, int eventTypes, bool skip) = 0;
    virtual bool GetAutoPopEventWnd() const = 0;
    virtual void SetAutoPopEventWnd(bool on) = 0;
    virtual bool GetAutoPopDIWnd() const = 0;
    virtual void SetAutoPopDIWnd(bool on) = 0;
    virtual bool GetAutoPopNVRDIWnd() const = 0;
    virtual void SetAutoPopNVRDIWnd(bool on) = 0;
    virtual bool GetAutoRelieveAlarm() const = 0;
    virtual void SetAutoRelieveAlarm(bool on) = 0;
    // Device messages for the advanced event pane's tree: the NVR's icons, and 32897 to
    // 32899.
    virtual void UpdateAdvEventIcons(const QString& key) = 0;
    virtual void OnAdvEventDeviceMessage(int id, const QString& key) = 0;
};

} // namespace vyra
