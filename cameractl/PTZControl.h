#pragma once
// The control object of one PTZ camera: its engine connection id and channel, the engine's
// movement words as calls, and the camera's preset names. Each call is one engine call on a
// fresh handle (see PtzCalls.h). UI thread (it keeps the name list without a lock).

#include <QString>

#include <string>
#include <vector>

class CPTZControl {
public:
    CPTZControl() = default;
    CPTZControl(int connectionId, int channel)
        : m_nConnectionID(connectionId)
        , m_nChannel(channel)
    {
    }

    void SetTarget(int connectionId, int channel)
    {
        m_nConnectionID = connectionId;
        m_nChannel = channel;
    }
    int GetConnectionID() const { return m_nConnectionID; }
    int GetChannel() const { return m_nChannel; }

    // Movements; true when the engine answered nonzero.
    bool Home() { return Send("HOME"); }
    bool Up() { return Send("UP"); }
    bool Down() { return Send("DOWN"); }
    bool Left() { return Send("LEFT"); }
    bool Right() { return Send("RIGHT"); }
    bool UpLeft() { return Send("UP&LEFT"); }
    bool UpRight() { return Send("UP&RIGHT"); }
    bool DownLeft() { return Send("DOWN&LEFT"); }
    bool DownRight() { return Send("DOWN&RIGHT"); }
    bool ZoomIn() { return Send("ZOOM_IN"); }
    bool ZoomOut() { return Send("ZOOM_OUT"); }
    bool Stop() { return Send("STOP"); }

    // Reads the camera's preset names anew (each through a 512-byte buffer). Always true.
    bool LoadPresetNames();
    int GetPresetCount() const { return int(m_presets.size()); }
    // False for an index outside the list (name then unchanged).
    bool GetPresetName(int index, QString& name) const;
    bool GoPreset(const QString& name);
    bool SetPreset(const QString& name);
    bool RemovePreset(const QString& name);

private:
    bool Send(const char* word);

    int m_nConnectionID = -1;
    int m_nChannel = 0;
    std::vector<std::string> m_presets; // UTF-8
};
