// CNVSInfo: the per-channel settings kept by channel index through every rebuild of the
// channels, and the operator's choices that must reach them.
#include "devices/NVSInfo.h"

#include "devices/SiteInfo.h"

#include <mutex>
#include <set>
#include <vector>

void CNVSInfo::SetChannelSetting(int channelIndex, int value, int which)
{
    if (channelIndex == -1)
        return;
    // A channel without an entry (an NVR added this run, or one that had no channels when
    // setting.xml was read) gets one from what it has now, so that a reconnect, which rebuilds
    // the channels, and the save keep the choice.
    CHANNEL_SETTING now;
    bool listed = false;
    bool twoStreams = false;
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels) {
        if (c->GetChannelIndex() != channelIndex)
            continue;
        listed = true;
        now.ID = c->GetID();
        twoStreams = c->HasSecondStream();
        now.AutoSwitch = c->GetAutoSwitch();
        now.StreamType = c->GetLiveStreamIndex();
        now.Volume = c->GetVolume();
        now.EnableFromRecord = c->GetEnableFromRecord();
        now.AdvEventCheck = c->GetAdvEventCheck();
        break;
    }
    std::lock_guard lock(m_dataLock);
    auto it = m_channelSettings.try_emplace(channelIndex, now).first;
    if (listed)
        it->second.ID = now.ID;
    switch (which) {
    case 0:
        it->second.AutoSwitch = value != 0;
        // Without the automatic choice the channel goes on with the stream it plays now: that
        // is what a rebuild of the channels gives it back. A camera with one stream has no
        // choice to take over.
        if (value == 0 && listed && twoStreams)
            it->second.StreamType = now.StreamType;
        break;
    case 1:
        it->second.StreamType = value;
        break;
    case 2:
        it->second.EnableFromRecord = value != 0;
        break;
    case 3:
        it->second.AdvEventCheck = value != 0;
        break;
    case 4:
        it->second.Volume = value;
        break;
    default:
        break;
    }
}

void CNVSInfo::StoreChannelSetting(int channelIndex, const CHANNEL_SETTING& setting)
{
    std::lock_guard lock(m_dataLock);
    m_channelSettings[channelIndex] = setting;
}

std::map<int, CHANNEL_SETTING> CNVSInfo::GetChannelSettings() const
{
    std::lock_guard lock(m_dataLock);
    return m_channelSettings;
}

void CNVSInfo::ApplyChannelSettings()
{
    ApplyChannelSettingsTo(*Channels());
}

void CNVSInfo::ApplyChannelSettingsTo(const ChannelList& channels)
{
    std::map<int, CHANNEL_SETTING> settings;
    {
        std::lock_guard lock(m_dataLock);
        for (const ChannelPtr& c : channels)
            if (auto it = m_channelSettings.find(c->GetChannelIndex());
                it != m_channelSettings.end())
                it->second.ID = c->GetID();
        settings = m_channelSettings;
    }
    for (const ChannelPtr& c : channels) {
        auto it = settings.find(c->GetChannelIndex());
        if (it == settings.end())
            continue;
        const CHANNEL_SETTING& s = it->second;
        c->SetAutoSwitch(s.AutoSwitch);
        if (!s.AutoSwitch) {
            // The stored choice is the live view's, also when the Video Wall tab is in front. A
            // camera that offers one stream plays that one; the entry keeps the choice for when
            // it offers two again.
            const int stream = c->HasSecondStream() ? s.StreamType : 0;
            c->SetStreamIndex(stream, false);
            c->SetLiveStreamIndex(stream);
        }
        c->SetVolume(s.Volume);
        c->SetEnableFromRecord(s.EnableFromRecord);
        c->SetAdvEventCheck(s.AdvEventCheck);
    }
}

int CNVSInfo::SetChannelsAdvEventCheck(
    bool on, const std::function<bool(const QString& channelId)>& may)
{
    const ChannelSnapshot channels = Channels();
    std::set<int> listed;
    for (const ChannelPtr& c : *channels) {
        listed.insert(c->GetChannelIndex());
        if (!may || may(c->GetID()))
            SetCameraAdvEventCheck(*c, on);
    }
    // The entries a reconnect gives back to channels not listed now. The rights are asked
    // outside the lock: they may read other devices.
    std::vector<std::pair<int, QString>> stored;
    for (const auto& [index, s] : GetChannelSettings())
        if (!listed.count(index))
            stored.emplace_back(index, s.ID);
    for (const auto& [index, id] : stored) {
        if (may && !may(id))
            continue;
        std::lock_guard lock(m_dataLock);
        if (auto it = m_channelSettings.find(index); it != m_channelSettings.end())
            it->second.AdvEventCheck = on;
    }
    return int(channels->size());
}

namespace {

CNVSInfo* OwnerNVR(const CSiteInfo& camera)
{
    CDevice* parent = camera.GetParent();
    return parent && parent->GetType() == CDevice::TypeNVR ? static_cast<CNVSInfo*>(parent)
                                                           : nullptr;
}

} // namespace

void CNVSInfo::SetCameraAdvEventCheck(CSiteInfo& camera, bool on)
{
    camera.SetAdvEventCheck(on);
    if (CNVSInfo* nvr = OwnerNVR(camera))
        nvr->SetChannelSetting(camera.GetChannelIndex(), on ? 1 : 0, 3);
}

void CNVSInfo::SetCameraVolume(CSiteInfo& camera, int volume)
{
    camera.SetVolume(volume);
    if (CNVSInfo* nvr = OwnerNVR(camera))
        nvr->SetChannelSetting(camera.GetChannelIndex(), volume, 4);
}
