#pragma once

// The hot keys and the joystick as the other concerns see them.

class CSiteInfo;

namespace vyra {

class CSettingsFiles;

class IHotKeys {
public:
    virtual ~IHotKeys() = default;
    // After the settings are read: the hot keys registered, the joystick opened.
    virtual void StartHotKeysAndJoystick() = 0;
    // The joystick step of the image pump's pass for the selected camera; null when the pass
    // has none (no PTZ camera selected).
    virtual void DriveJoystick(CSiteInfo* camera) = 0;
    // The hot keys' and the joystick's sections of setting.xml ("HotKeySettings",
    // "JoystickSettings").
    virtual void RegisterSettingsSections(CSettingsFiles& files) = 0;
    // The watch of the frame in front (timer 2) stops and forgets what it registered, as while
    // the Settings sheet is open; started again, the keys are registered afresh.
    virtual void StopFrontWatch() = 0;
    virtual void StartFrontWatch() = 0;
};

} // namespace vyra
