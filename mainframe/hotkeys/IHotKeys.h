#pragma once

// The hot keys and the joystick as the other concerns see them.

class CSiteInfo;

namespace vyra {

class IHotKeys {
public:
    virtual ~IHotKeys() = default;
    // After the settings are read: the hot keys registered, the joystick opened.
    virtual void StartHotKeysAndJoystick() = 0;
    // The joystick step of the image pump's pass for the selected camera.
    virtual void DriveJoystick(CSiteInfo* camera) = 0;
};

} // namespace vyra
