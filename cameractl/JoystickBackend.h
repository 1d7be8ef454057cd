#pragma once

// Where the joystick control reads a game controller: the attached controllers by name, one
// opened at a time, polled without waiting. The evdev backend reads /dev/input; tests hand in
// a scripted one. User-interface thread only.

#include <QString>

#include <array>
#include <vector>

// One reading: the axes in -100..100 and the buttons in the kernel's joystick order.
struct JoystickState {
    static constexpr int kMaxButtons = 128;
    int x = 0;
    int y = 0;
    int z = 0;
    int rz = 0;
    std::array<bool, kMaxButtons> buttons {};
};

struct JoystickDeviceInfo {
    QString name; // as the device reports it; the settings select a device by it
    QString path;
};

class IJoystickBackend {
public:
    virtual ~IJoystickBackend() = default;
    // The controllers attached now.
    virtual std::vector<JoystickDeviceInfo> Enumerate() = 0;
    // Opens the controller (closing one open before); false when it cannot be opened.
    virtual bool Open(const JoystickDeviceInfo& device) = 0;
    virtual bool IsOpen() const = 0;
    // Push buttons of the open controller (at most kMaxButtons).
    virtual int ButtonCount() const = 0;
    // Never blocks. False when nothing could be read (state left as given).
    virtual bool Poll(JoystickState& state) = 0;
    virtual void Close() = 0;
};

// A backend whose devices and readings the caller sets (tests, the benchmark).
class CScriptedJoystickBackend : public IJoystickBackend {
public:
    std::vector<JoystickDeviceInfo> devices;
    int buttonCount = 12;
    JoystickState state;
    bool failPoll = false;
    int polls = 0;
    int opens = 0;

    std::vector<JoystickDeviceInfo> Enumerate() override { return devices; }
    bool Open(const JoystickDeviceInfo& device) override
    {
        ++opens;
        for (const JoystickDeviceInfo& d : devices)
            if (d.name == device.name) {
                m_open = true;
                return true;
            }
        m_open = false;
        return false;
    }
    bool IsOpen() const override { return m_open; }
    int ButtonCount() const override { return m_open ? buttonCount : 0; }
    bool Poll(JoystickState& out) override
    {
        ++polls;
        if (!m_open || failPoll)
            return false;
        out = state;
        return true;
    }
    void Close() override { m_open = false; }

private:
    bool m_open = false;
};
