#pragma once

// The joystick: a game controller steers the PTZ camera of the selected live-view cell, and its
// buttons run the layout commands chosen for them in the settings. Holds the selected device's
// name and the button rows, both kept in the "JoystickSettings" section of setting.xml: rows
// read from the file wait as stored rows until a joystick is open; then they fill its live rows
// by position.
//
// The image pump calls DriveCamera every pass; it never waits (the backend polls without
// blocking, the camera commands go through the engine's camera-control call).
// User-interface thread only.

#include "cameractl/JoystickBackend.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSiteInfo;

namespace vyra {
class CXmlDocument;
class IEnXMLDOMElement;
} // namespace vyra

struct CJoyButtonSet {
    static constexpr int kDisplayMode = 1;
    int Index = 0; // kept with the row, not used to match
    int Action = -1; // -1 none, 1 "Display Mode"
    int Parameter = -1; // 1..9 the n x n grid, 10 the user-defined layout, -1 none
    bool Pressed = false; // at the previous poll
    bool operator==(const CJoyButtonSet& o) const
    {
        return Index == o.Index && Action == o.Action && Parameter == o.Parameter;
    }

    // The layout command of a "Display Mode" parameter (130.. for the grids, 163 the
    // user-defined layout); 0 for none.
    static int CommandOfParameter(int parameter);
    // Runs the row's action through the runner (a frame command id); nothing for no action.
    void Run(const std::function<void(int command)>& runner) const;
};

class CJoystickControl {
public:
    // One camera command: DOME_CONTROL(command, channel, 100, 50, x, y, z) on the connection.
    using PtzSender = std::function<void(
        int connectionId, const std::string& command, unsigned channel, int x, int y, int z)>;

    CJoystickControl();
    ~CJoystickControl();

    QString GetDeviceName() const { return m_deviceName; }
    void SetDeviceName(const QString& name) { m_deviceName = name; }

    // ---- device (the frame's joystick input)
    // The backend the control reads; null leaves it without joystick input.
    void SetBackend(std::unique_ptr<IJoystickBackend> backend);
    IJoystickBackend* Backend() const { return m_backend.get(); }
    // Enumerates the controllers again (every arrival, so a stick plugged in later is found).
    void InitJoystickInput();
    const std::vector<JoystickDeviceInfo>& AttachedDevices() const { return m_attached; }
    // Opens the attached controller named by the settings (the last of equal names); its
    // buttons get live rows with the stored rows applied. False when none opened.
    bool OpenJoystickDevice();
    void ReleaseDevice();
    void ShutdownJoystickInput();
    bool IsDeviceOpen() const { return m_backend && m_backend->IsOpen(); }

    // ---- rows
    // The rows of the open joystick (empty while none is open).
    std::vector<CJoyButtonSet>& LiveRows() { return m_live; }
    const std::vector<CJoyButtonSet>& StoredRows() const { return m_stored; }
    void AddStoredButtonRow(int index, int action, int parameter);
    // Stored row i gives live row i its action and parameter.
    void ApplyStoredButtonRows();
    void SetButtonAction(int position, int action);
    void SetButtonParameter(int position, int parameter);

    // ---- steering
    void SetPtzSender(PtzSender sender) { m_sender = std::move(sender); }
    void SetCommandRunner(std::function<void(int command)> runner) { m_runner = std::move(runner); }
    // Reads the device into state (cleared by the caller); 1 when nothing was read, 0 after
    // the dead zone was applied.
    int ReadState(JoystickState& state);
    // One poll for the camera: pan/tilt, buttons, zoom. Returns 0.
    int DriveCamera(CSiteInfo* camera);
    void SendPanTilt(CSiteInfo* camera);
    void SendZoom(CSiteInfo* camera);
    // The stick was off centre at the last poll: the camera it steered may still be moving.
    bool OffCentre() const { return m_lastX != 0 || m_lastY != 0 || m_sentZoom != 0; }
    // The stick steers this camera no more (another one or none is selected, the right went):
    // the camera gets the stop of both moves (null: none is sent) and the readings start from
    // the centre again, so a stick still held moves the next camera it steers.
    void LetGo(CSiteInfo* camera);

    void ReadXml(const vyra::IEnXMLDOMElement& section);
    // The live rows; with no joystick open the stored rows go back as read.
    void WriteXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& section) const;

    // Values of the last poll, for tests.
    int SentPan() const { return m_sentPan; }
    int SentTilt() const { return m_sentTilt; }
    int SentZoom() const { return m_sentZoom; }

private:
    void Send(CSiteInfo* camera, const std::string& command, bool onChannel, int x, int y, int z);

    QString m_deviceName;
    std::vector<CJoyButtonSet> m_live;
    std::vector<CJoyButtonSet> m_stored;
    std::vector<JoystickDeviceInfo> m_attached;
    std::unique_ptr<IJoystickBackend> m_backend;
    PtzSender m_sender;
    std::function<void(int)> m_runner;
    int m_lastX = 0;
    int m_lastY = 0;
    int m_sentPan = 0;
    int m_sentTilt = 0;
    int m_dirPan = 0;
    int m_dirTilt = 0;
    int m_sentZoom = 0;
};
