/*
 * Runs a profile for events whose source is a known device. Dispatch asks Accept, which splits the
 * source into NVR and site parts and searches the manager's published lists, and then hands the
 * event to the profile. The remaining methods keep m_pProfile in step with the configuration:
 * removals drop the profile or pass the GUID on to it, and rebinds swap in a replacement with the
 * same GUID.
 */
#include "events/DeviceDispatch.h"

#include "events/EventObject.h"
#include "events/Profile.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

namespace vyra {

namespace {

// Searches one device list. An NVR must match nvrPart and then have a channel matching key; its
// own ID is never compared with key, which is why events of NVRs themselves are refused. Other
// devices are compared with key alone.
bool WalkFinds(
    const CDeviceManager::DeviceSnapshot& devices, const QString& nvrPart, const QString& key)
{
    for (const auto& device : *devices) {
        if (!device)
            continue;
        if (device->GetType() == CDevice::TypeNVR) {
            auto* nvr = dynamic_cast<CNVSInfo*>(device.get());
            if (!nvr || !nvr->HasID(nvrPart))
                continue;
            // The local snapshot keeps the channel list alive for the whole loop.
            const CNVSInfo::ChannelSnapshot channels = nvr->Channels();
            for (const auto& channel : *channels) {
                if (channel && channel->HasID(key))
                    return true;
            }
        } else if (device->HasID(key)) {
            return true;
        }
    }
    return false;
}

} // namespace

void CDeviceDispatch::OnProfileRemoved(const QString& guid)
{
    if (m_pProfile && m_pProfile->m_strGuid == guid)
        m_pProfile.reset();
}

void CDeviceDispatch::OnAlarmRemoved(const QString& guid)
{
    if (m_pProfile)
        m_pProfile->RemoveAlarm(guid);
}

void CDeviceDispatch::OnEventTypeRemoved(const QString& guid)
{
    if (m_pProfile)
        m_pProfile->RemoveEventType(guid);
}

void CDeviceDispatch::Dispatch(CEventObject* event)
{
    if (!event || !Accept(event))
        return;
    // The local shared_ptr keeps the profile alive until Execute returns, even if m_pProfile is
    // reset meanwhile.
    if (const std::shared_ptr<CProfile> profile = m_pProfile)
        profile->Execute(event);
}

bool CDeviceDispatch::Accept(CEventObject* event)
{
    if (!event)
        return false;
    const QString source = event->GetSource();
    if (source.isEmpty())
        return false;
    QString nvrPart;
    // "N1/S2" gives nvrPart "N1" and key "S2"; a source without a slash, such as "C5", is itself
    // the key.
    QString key = source;
    const qsizetype slash = source.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        nvrPart = source.left(slash);
        key = source.mid(slash + 1);
    }
    const CDeviceManager* manager = CDeviceManager::Current();
    if (!manager)
        return false;
    // Holding the snapshot keeps this list in memory during the walk and gives the count below the
    // same list to compare with.
    const CDeviceManager::DeviceSnapshot devices = manager->Devices();
    if (WalkFinds(devices, nvrPart, key))
        return true;
    // The wall devices count too while the manager counts them.
    if (manager->GetDeviceCount(false) > int(devices->size()))
        return WalkFinds(manager->WallDevices(), nvrPart, key);
    return false;
}

void CDeviceDispatch::RebindAlarm(const std::shared_ptr<CAlarm>& alarm)
{
    if (m_pProfile)
        m_pProfile->RebindAlarm(alarm);
}

void CDeviceDispatch::RebindProfile(const std::shared_ptr<CProfile>& profile)
{
    // Only a dispatch already holding a profile with this GUID is re-pointed; one without a
    // profile is not given one.
    if (profile && m_pProfile && m_pProfile->m_strGuid == profile->m_strGuid)
        m_pProfile = profile;
}

std::unique_ptr<CDispatch> CDeviceDispatch::Clone() const
{
    // The constructor's fresh GUID is overwritten, so the clone has the original's identity. The
    // accepted classes are not copied, and Accept does not use them here.
    auto clone = std::make_unique<CDeviceDispatch>();
    clone->m_strGuid = m_strGuid;
    clone->m_pProfile = m_pProfile;
    return clone;
}

} // namespace vyra
