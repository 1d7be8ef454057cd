#pragma once
// Lookups of the device list by a key that repeats across NVRs: such a key names a camera only
// where one camera alone has it.
#include <QString>

class CDevice;
class CDeviceManager;

// The one channel (of any NVR of the list, its child NVRs' included) or direct camera with that
// address and channel index, which repeat across NVRs; when `mac` is given, never one that reports
// another MAC, and among several the one with `mac`. Null when none or more than one fits.
CDevice* FindOnlyChannelByIPAndIndex(
    const CDeviceManager& devices, const QString& ip, int channelIndex, const QString& mac);
