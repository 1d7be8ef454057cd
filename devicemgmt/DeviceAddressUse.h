#pragma once
// The LAN search's row of an address is claimed while a device of the list has that address:
// it is freed when the last of them goes.

#include "devices/Device.h"
#include "devices/DeviceManager.h"

#include <QString>

// How many devices of the main list have the address.
inline int DevicesAtAddress(CDeviceManager& devices, const QString& address)
{
    int count = 0;
    for (int i = 0; i < devices.GetDeviceCount(false); ++i) {
        QString id;
        CDevice* device = nullptr;
        if (devices.GetDeviceID(i, id, false) && devices.FindDevice(id, device) && device
            && device->GetIP() == address)
            ++count;
    }
    return count;
}
