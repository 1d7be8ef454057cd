#pragma once

// The frame's hot keys and joystick: the hot-key table registered with the application's key
// registry while the frame is in front (the watch of timers 2 to 4), the functions the keys
// run, the two settings pages and their sections of setting.xml, the joystick's backend with
// the hot-plug watch of /dev/input, and the joystick's step of the image pump.
//
// UI thread only.

#include "mainframe/hotkeys/IHotKeys.h"

#include <QObject>
#include <QString>

#include <memory>

class CHotKeySettingControl;
class CJoystickControl;
class CSiteInfo;
class IJoystickBackend;

namespace vyra {

class ControllerLinks;
class CSettingsFiles;
class IFrameServices;

class HotKeysController final : public QObject, public IHotKeys {
public:
    HotKeysController(IFrameServices& frame, ControllerLinks& links);
    ~HotKeysController() override;
    HotKeysController(const HotKeysController&) = delete;
    HotKeysController& operator=(const HotKeysController&) = delete;

    // The key registry, the settings pages (1 hot keys, 2 joystick) and the work of timers 2
    // to 4.
    void RegisterCommands();

    // ---- IHotKeys
    void StartHotKeysAndJoystick() override;
    void DriveJoystick(CSiteInfo* camera) override;
    void RegisterSettingsSections(CSettingsFiles& files) override;
    void StopFrontWatch() override;
    void StartFrontWatch() override;

    // The hot-key table ("HotKeySettings", the built-in rows until the file says otherwise)
    // and the joystick's stored settings ("JoystickSettings").
    CHotKeySettingControl& HotKeys();
    CJoystickControl& Joystick();
    // Registers every row of the hot-key table (Result 0 or -1), or unregisters every id.
    void RegisterHotKeys(bool on);
    // A hot key pressed: runs its function; false when the frame was not in front or the id
    // is not a hot-key function.
    bool OnHotKey(int id);
    // Replaces the joystick backend (the evdev one by default) and opens the configured stick.
    void SetJoystickBackend(std::unique_ptr<IJoystickBackend> backend);
    // A device arrival (1) or removal (-1) of a HID interface, else 0: the joystick's hot-plug
    // watcher reports with the event code, the device type and the interface name.
    static int HidChangeOf(int event, int deviceType, const QString& interfaceName);
    void OnDeviceChange(int event, int deviceType, const QString& interfaceName);

    // Hot-key watch state, cleared while the Settings sheet is open.
    bool m_bFrameInFront = false;
    bool m_bHotKeysUnregistered = false;
    bool m_bHotKeysRegistered = false;

private:
    void RegisterFrontWatch();
    void OnInputNodesChanged();
    void ReopenJoystick();
    void ReleaseJoystick();
    // Stops the camera the stick left off centre.
    void LetGoOfStickCamera();
    // The stick may steer this camera now (device open, PTZ camera, right, tile live).
    bool JoystickMay(CSiteInfo* camera);

    IFrameServices& m_frame;
    ControllerLinks& m_links;
    std::unique_ptr<CHotKeySettingControl> m_hotKeys;
    std::unique_ptr<CJoystickControl> m_joystick;
    struct KeysState;
    std::unique_ptr<KeysState> m_keys;
    // Device key of the camera the stick left off centre, until it gets its stop.
    QString m_stickCamera;
};

} // namespace vyra
