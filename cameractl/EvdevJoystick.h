#pragma once

// Game controllers read through the kernel's event devices (/dev/input/event*) with libevdev.
// A node is a controller when it has the X and Y axes and a joystick or gamepad button, and is
// neither a touchpad nor a tablet. Axes are scaled from the device's own range to -100..100;
// buttons come in the order of the kernel's joystick interface. The node is opened
// non-blocking and never grabbed, so other programs still see the stick. A node that cannot be
// read is traced once and skipped. User-interface thread only.

#include "cameractl/JoystickBackend.h"

#include <functional>
#include <memory>
#include <vector>

class CEvdevJoystickBackend : public IJoystickBackend {
public:
    // dir: where the event nodes are (tests and the hot-plug watcher use the same folder).
    explicit CEvdevJoystickBackend(QString dir = QStringLiteral("/dev/input"));
    ~CEvdevJoystickBackend() override;

    std::vector<JoystickDeviceInfo> Enumerate() override;
    bool Open(const JoystickDeviceInfo& device) override;
    bool IsOpen() const override;
    int ButtonCount() const override;
    bool Poll(JoystickState& state) override;
    void Close() override;
    QString Dir() const { return m_dir; }

    // ---- the rules, without a device
    // What a node offers, as far as the classification asks.
    struct Caps {
        bool absX = false;
        bool absY = false;
        bool joystickButton = false; // one of BTN_JOYSTICK..BTN_THUMBR or BTN_TRIGGER_HAPPY..
        bool toolFinger = false;
        bool toolPen = false;
    };
    static bool IsController(const Caps& caps);
    // The reading of an axis in -100..100; valid is false for a range the device cannot mean
    // (minimum not below maximum).
    static int ScaleAxis(int value, int minimum, int maximum, bool* valid = nullptr);
    // Button codes in the joystick interface's order: BTN_JOYSTICK and up first, then BTN_MISC
    // up to BTN_JOYSTICK, each when has(code).
    static std::vector<unsigned> ButtonOrder(const std::function<bool(unsigned code)>& has);

private:
    struct Private;
    std::unique_ptr<Private> d;
    QString m_dir;
};
