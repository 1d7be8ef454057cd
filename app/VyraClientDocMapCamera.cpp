// The camera a map site stands for: found by its key, or by the address and channel index the
// site stores where the key names nothing.
#include "app/VyraClientDoc.h"

#include "devices/Device.h"
#include "devices/DeviceManagerLookup.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

namespace vyra {

CDevice* CVyraClientDoc::FindMapCamera(const QString& siteID, const QString& siteIP, int index)
{
    // The site's key names its camera while that camera exists: the key is the camera's
    // identity, the stored channel index only its place in the NVR's list at the time, and
    // the channels of one encoder share one address. Address and index are asked only when
    // the key names nothing: among the channels of the key's NVR, and anywhere only when the
    // NVR is gone too (they repeat across NVRs).
    CSiteInfo* byKey = nullptr;
    if (m_deviceManager.FindChannel(siteID, byKey) && byKey)
        return byKey;
    const qsizetype slash = siteID.indexOf(QLatin1Char('/'));
    CDevice* nvr = nullptr;
    if (slash > 0 && m_deviceManager.FindNVR(siteID.left(slash), nvr)) {
        CSiteInfo* channel = nullptr;
        if (static_cast<CNVSInfo*>(nvr)->FindChannelByIPAndIndex(siteIP, index, channel))
            return channel;
        return nullptr;
    }
    // Anywhere: only a camera that alone has that address and index (another NVR may give one
    // of its own the same internal address), or alone among them the MAC the site stores.
    QString storedIP, mac;
    int storedIndex = 0;
    if (!m_emapManager.GetSiteCamera(siteID, storedIP, mac, storedIndex) || storedIP != siteIP
        || storedIndex != index)
        mac.clear();
    return FindOnlyChannelByIPAndIndex(m_deviceManager, siteIP, index, mac);
}

} // namespace vyra
