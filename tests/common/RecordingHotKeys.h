/*
 * Stands in for the hot-key service so that a test can check which calls reach it; a call has no
 * effect here beyond its log entry.
 */
#pragma once
// The hot keys of the tests: record every call.

#include "mainframe/hotkeys/IHotKeys.h"
#include "tests/common/CallLog.h"

namespace vyra::test {

class RecordingHotKeys : public IHotKeys, public CallLog {
public:
    void StartHotKeysAndJoystick() override { Record("StartHotKeysAndJoystick"); }
    void DriveJoystick(CSiteInfo* camera) override
    {
        // The camera is not dereferenced here, so a null one is acceptable.
        Record("DriveJoystick", static_cast<const void*>(camera));
    }
    void RegisterSettingsSections(CSettingsFiles&) override { Record("RegisterSettingsSections"); }
    void StopFrontWatch() override { Record("StopFrontWatch"); }
    void StartFrontWatch() override { Record("StartFrontWatch"); }
};

} // namespace vyra::test
