/*
 * Replaces the event handling for tests with a log and four switches. Dispatch, icon and device
 * message calls only leave a line in the log. The pop-up and alarm options are plain fields that
 * the setters change without logging, so a test checks them by reading the field or the getter.
 */
#pragma once
// The events concern of the tests: records the calls that change something and answers the
// pop-up options from its fields.

#include "mainframe/eventpanes/IEvents.h"
#include "tests/common/CallLog.h"

namespace vyra::test {

class RecordingEvents : public IEvents, public CallLog {
public:
    // All four options start off; a test can set them directly or through the setters below, with
    // the same effect.
    bool autoPopEvent = false;
    bool autoPopDI = false;
    bool autoPopNvrDI = false;
    bool autoRelieve = false;

    void SetupCameraEventDispatch() override { Record("SetupCameraEventDispatch"); }
    bool ReloadEventDispatch() override
    {
        Record("ReloadEventDispatch");
        // Reloading always reports success, so a caller's failure path cannot be reached through
        // this class.
        return true;
    }
    void RefreshAdvEventDeviceTree() override { Record("RefreshAdvEventDeviceTree"); }
    void ApplyAdvEventSetting(int rowLimit, int eventTypes, bool skip) override
    {
        Record("ApplyAdvEventSetting", rowLimit, eventTypes, skip);
    }
    bool GetAutoPopEventWnd() const override { return autoPopEvent; }
    void SetAutoPopEventWnd(bool on) override { autoPopEvent = on; }
    bool GetAutoPopDIWnd() const override { return autoPopDI; }
    void SetAutoPopDIWnd(bool on) override { autoPopDI = on; }
    bool GetAutoPopNVRDIWnd() const override { return autoPopNvrDI; }
    void SetAutoPopNVRDIWnd(bool on) override { autoPopNvrDI = on; }
    bool GetAutoRelieveAlarm() const override { return autoRelieve; }
    void SetAutoRelieveAlarm(bool on) override { autoRelieve = on; }
    void UpdateAdvEventIcons(const QString& key) override { Record("UpdateAdvEventIcons", key); }
    void OnAdvEventDeviceMessage(int id, const QString& key) override
    {
        Record("OnAdvEventDeviceMessage", id, key);
    }
};

} // namespace vyra::test
