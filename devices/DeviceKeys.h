#pragma once
// Device keys: a camera's or an NVR's own ID, or for a channel of an NVR the NVR's ID, "/" and
// the channel's site ID. IDs may be short numbers (the second NVR family numbers its channels
// "1".."N", and a settings file may be edited by hand), so one ID is often part of another key:
// a key names a device only whole or by its part before a "/".
#include <QLatin1Char>
#include <QString>

// True when `key` names the device of ID `deviceId` itself or one of its channels (a channel
// of a child NVR included). An empty ID names nothing.
inline bool IsKeyOfDevice(const QString& key, const QString& deviceId)
{
    if (deviceId.isEmpty() || !key.startsWith(deviceId))
        return false;
    return key.size() == deviceId.size() || key.at(deviceId.size()) == QLatin1Char('/');
}
