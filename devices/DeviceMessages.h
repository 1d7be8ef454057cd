#pragma once

#include <QString>

// Commands the device classes send or post to the main window. The argument is always the
// device key text, never a pointer: the handler looks the device up.
enum DeviceCommand {
    ID_DEVICE_STREAM_CHANGED = 32814,
    ID_CAMERA_CONNECTION_CHANGED = 32866,
    ID_NVR_CONNECTION_LOST = 32867,
    ID_NVR_KEEPALIVE_FAILED = 32869,
    ID_NVR_RECONNECTED = 32870,
    ID_NVR_RECONNECT_STARTING = 32906,
    ID_NVR_DIAGNOSE_FINISHED = 62520,
};

// Sends the command with the key to the main window and waits until it has run; nothing when
// no main window exists. Any thread; never call it while holding a lock the UI thread takes.
// Returns whether the command was delivered.
bool SendDeviceCommand(int id, const QString& deviceKey);
// Posts the command with the key to the main window; nothing when no main window exists.
void PostDeviceCommand(int id, const QString& deviceKey);
