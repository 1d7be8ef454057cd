#include "devices/DeviceManagerLookup.h"

#include "devices/DeviceManager.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include <algorithm>
#include <functional>
#include <vector>

CDevice* FindOnlyChannelByIPAndIndex(
    const CDeviceManager& manager, const QString& ip, int channelIndex, const QString& mac)
{
    std::vector<CDevice*> found;
    const auto take = [&](CSiteInfo* c) {
        if (c && c->GetIP() == ip && c->GetChannelIndex() == channelIndex)
            found.push_back(c);
    };
    std::function<void(const CNVSInfo&)> takeChannels = [&](const CNVSInfo& nvr) {
        const CNVSInfo::ChannelSnapshot channels = nvr.Channels();
        for (const auto& c : *channels)
            take(c.get());
        const CNVSInfo::ChildSnapshot children = nvr.Children();
        for (const auto& child : *children)
            if (child)
                takeChannels(*child);
    };
    const CDeviceManager::DeviceSnapshot devices = manager.Devices();
    for (const auto& d : *devices) {
        if (d && d->GetType() == CDevice::TypeNVR)
            takeChannels(*static_cast<const CNVSInfo*>(d.get()));
        else if (d && d->GetType() == CDevice::TypeCamera)
            take(static_cast<CSiteInfo*>(d.get()));
    }
    // A stored MAC that another MAC answers is another camera at that address (the same internal
    // address on another NVR), even where it alone answers; one whose MAC is not known yet is
    // taken only where it is alone.
    if (!mac.isEmpty()) {
        const bool several = found.size() > 1;
        std::erase_if(found, [&](const CDevice* c) {
            return c->GetMAC() != mac && (several || !c->GetMAC().isEmpty());
        });
    }
    return found.size() == 1 ? found.front() : nullptr;
}
