// CNVSInfo: the per-channel settings kept through every rebuild of the channels (keyed by the
// channel index, matched by the channel ID), and the operator's choices that must reach them.
#include "devices/NVSInfo.h"

#include "devices/SiteInfo.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace {

// The stored entries keyed by the indexes of the channels listed now. An entry goes to the
// channel its stored ID names, wherever the NVR lists that channel now (a camera removed or
// moved before it shifts the positions); an entry without an ID (an older setting.xml, or a
// choice made before the channel was listed) goes by position and learns the ID. An entry
// naming a channel not listed now is kept for its return, at an index no listed channel has.
std::map<int, CHANNEL_SETTING> MatchChannelSettings(
    std::map<int, CHANNEL_SETTING> stored, const CNVSInfo::ChannelList& channels)
{
    std::map<int, CHANNEL_SETTING> matched;
    std::set<int> listedIndexes;
    std::set<QString> listedIds;
    for (const CNVSInfo::ChannelPtr& c : channels) {
        if (!c)
            continue;
        listedIndexes.insert(c->GetChannelIndex());
        if (!c->GetID().isEmpty())
            listedIds.insert(c->GetID());
    }
    std::vector<const CSiteInfo*> byPosition;
    for (const CNVSInfo::ChannelPtr& c : channels) {
        if (!c)
            continue;
        const QString id = c->GetID();
        auto it = stored.end();
        if (!id.isEmpty()) {
            // Two entries naming one channel: the one at its own index wins.
            const auto own = stored.find(c->GetChannelIndex());
            it = own != stored.end() && own->second.ID == id
                ? own
                : std::find_if(stored.begin(), stored.end(),
                    [&](const auto& entry) { return entry.second.ID == id; });
        }
        if (it == stored.end()) {
            byPosition.push_back(c.get());
            continue;
        }
        matched[c->GetChannelIndex()] = std::move(it->second);
        stored.erase(it);
    }
    for (const CSiteInfo* c : byPosition) {
        const int index = c->GetChannelIndex();
        const auto it = stored.find(index);
        if (it == stored.end() || !it->second.ID.isEmpty() || matched.count(index))
            continue;
        it->second.ID = c->GetID();
        matched[index] = std::move(it->second);
        stored.erase(it);
    }
    // What is left: entries of channels not listed now, and entries without an ID at an index
    // whose channel took the entry its ID names (that one replaces them).
    std::vector<std::pair<int, CHANNEL_SETTING>> moved;
    for (auto& [index, s] : stored) {
        if (!s.ID.isEmpty() && listedIds.count(s.ID))
            continue;
        if (listedIndexes.count(index)) {
            if (!s.ID.isEmpty())
                moved.emplace_back(index, std::move(s));
            continue;
        }
        matched.try_emplace(index, std::move(s));
    }
    for (auto& [index, s] : moved) {
        int free = index;
        while (listedIndexes.count(free) || matched.count(free))
            ++free;
        matched.emplace(free, std::move(s));
    }
    return matched;
}

// One choice of the operator (which: 0 automatic stream, 1 stream, 2 stream from the recording,
// 3 event check, 4 volume) in a stored entry.
void ChangeSetting(CHANNEL_SETTING& setting, int value, int which)
{
    switch (which) {
    case 0:
        setting.AutoSwitch = value != 0;
        break;
    case 1:
        setting.StreamType = value;
        break;
    case 2:
        setting.EnableFromRecord = value != 0;
        break;
    case 3:
        setting.AdvEventCheck = value != 0;
        break;
    case 4:
        setting.Volume = value;
        break;
    default:
        break;
    }
}

} // namespace

void CNVSInfo::SetChannelSetting(int channelIndex, int value, int which)
{
    if (channelIndex == -1)
        return;
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels)
        if (c->GetChannelIndex() == channelIndex) {
            SetChannelSetting(*c, value, which);
            return;
        }
    // No channel listed there (the NVR unreachable): the entry at the index keeps the choice.
    std::lock_guard lock(m_dataLock);
    ChangeSetting(m_channelSettings[channelIndex], value, which);
}

void CNVSInfo::SetChannelSetting(const CSiteInfo& channel, int value, int which)
{
    const int channelIndex = channel.GetChannelIndex();
    if (channelIndex == -1)
        return;
    // A channel without an entry (an NVR added this run, or one that had no channels when
    // setting.xml was read) gets one from what it has now, so that a reconnect, which rebuilds
    // the channels, and the save keep the choice.
    CHANNEL_SETTING now;
    now.ID = channel.GetID();
    now.AutoSwitch = channel.GetAutoSwitch();
    now.StreamType = channel.GetLiveStreamIndex();
    now.Volume = channel.GetVolume();
    now.EnableFromRecord = channel.GetEnableFromRecord();
    now.AdvEventCheck = channel.GetAdvEventCheck();
    std::lock_guard lock(m_dataLock);
    // The entry is the one naming the channel, wherever a rebuild of the channels running now
    // has keyed it (the channel's index may be another camera's in the new list); else the one
    // at its index unless that names another camera; else a new one at an index no entry has,
    // which the next rebuild keys by the ID.
    auto it = m_channelSettings.find(channelIndex);
    if (!now.ID.isEmpty() && (it == m_channelSettings.end() || it->second.ID != now.ID))
        it = std::find_if(m_channelSettings.begin(), m_channelSettings.end(),
            [&](const auto& entry) { return entry.second.ID == now.ID; });
    if (it == m_channelSettings.end()) {
        it = m_channelSettings.find(channelIndex);
        if (it != m_channelSettings.end() && !it->second.ID.isEmpty()
            && it->second.ID != now.ID) {
            int free = channelIndex;
            while (m_channelSettings.count(free))
                ++free;
            it = m_channelSettings.emplace(free, now).first;
        } else if (it == m_channelSettings.end()) {
            it = m_channelSettings.emplace(channelIndex, now).first;
        }
    }
    it->second.ID = now.ID;
    ChangeSetting(it->second, value, which);
    // Without the automatic choice the channel goes on with the stream it plays now: that is
    // what a rebuild of the channels gives it back. A camera with one stream has no choice to
    // take over.
    if (which == 0 && value == 0 && channel.HasSecondStream())
        it->second.StreamType = now.StreamType;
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
        m_channelSettings = MatchChannelSettings(std::move(m_channelSettings), channels);
        settings = m_channelSettings;
    }
    for (const ChannelPtr& c : channels) {
        auto it = settings.find(c->GetChannelIndex());
        if (it == settings.end())
            continue;
        const CHANNEL_SETTING& s = it->second;
        c->SetAutoSwitch(s.AutoSwitch);
        if (!s.AutoSwitch) {
            // The stored choice is the live view's, also when the Video Wall tab is in front:
            // the wall's stream stays the wall's. A camera that offers one stream plays that
            // one; the entry keeps the choice for when it offers two again.
            c->SetLiveStreamIndex(c->HasSecondStream() ? s.StreamType : 0);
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
        nvr->SetChannelSetting(camera, on ? 1 : 0, 3);
}

void CNVSInfo::SetCameraVolume(CSiteInfo& camera, int volume)
{
    camera.SetVolume(volume);
    if (CNVSInfo* nvr = OwnerNVR(camera))
        nvr->SetChannelSetting(camera, volume, 4);
}
