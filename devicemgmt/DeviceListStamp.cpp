/*
 * Remembers which device, channel and child list objects were in use and later tells whether they
 * still are. Take and Matches both gather through Collect, so the two sequences can be compared
 * place by place. Only the identity of the lists counts: a change inside a device that keeps its
 * lists goes unnoticed here.
 */
#include "devicemgmt/DeviceListStamp.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"

CDeviceListStamp CDeviceListStamp::Take(const CDeviceManager& devices, bool mainListOnly)
{
    CDeviceListStamp stamp;
    Collect(devices, mainListOnly, stamp.m_lists);
    stamp.m_taken = true;
    return stamp;
}

bool CDeviceListStamp::Matches(const CDeviceManager& devices, bool mainListOnly) const
{
    if (!m_taken)
        return false;
    Lists now;
    now.reserve(m_lists.size());
    Collect(devices, mainListOnly, now);
    if (now.size() != m_lists.size())
        return false;
    for (size_t i = 0; i < now.size(); ++i) {
        // A remembered list that is gone can not be the one read now; one still alive is
        // compared by identity.
        const auto then = m_lists[i].lock();
        if (!then || then != now[i].lock())
            return false;
    }
    return true;
}

void CDeviceListStamp::Collect(const CDeviceManager& devices, bool mainListOnly, Lists& out)
{
    // The list goes in ahead of its NVRs' lists: one NVR without children gives three entries, the
    // device list, its channels and its empty child list.
    auto addList = [&out](const CDeviceManager::DeviceSnapshot& list) {
        out.push_back(list);
        for (const auto& device : *list) {
            if (device->GetType() == CDevice::TypeNVR)
                CollectNvr(*static_cast<const CNVSInfo*>(device.get()), out);
        }
    };
    addList(devices.Devices());
    // The wall's list is read whenever the count includes it.
    if (devices.GetDeviceCount(mainListOnly) != int(devices.Devices()->size()))
        addList(devices.WallDevices());
}

void CDeviceListStamp::CollectNvr(const CNVSInfo& nvr, Lists& out)
{
    out.push_back(nvr.Channels());
    const auto children = nvr.Children();
    // Recorded even when empty, so that a replacement list shows as a difference.
    out.push_back(children);
    for (const auto& child : *children)
        CollectNvr(*child, out);
}
