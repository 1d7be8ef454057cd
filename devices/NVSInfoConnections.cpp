// CNVSInfo: the channel list's replacement and the channels that run on a connection of their
// own. Which channels do is the operator's choice, kept by channel ID: a channel list rebuilt by
// a reconnect starts in NVR mode, and an NVR that cannot be reached has no channels at all, yet
// neither may lose that choice.
#include "devices/NVSInfo.h"

#include "devices/SiteInfo.h"

#include "platform/core/Waits.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

std::atomic<CNVSInfo::ChannelsPublishedHook> g_publishedHook { nullptr };
std::atomic<CNVSInfo::ChannelsPublishedHook> g_matchedHook { nullptr };

} // namespace

void CNVSInfo::SetChannelsPublishedHook(ChannelsPublishedHook hook)
{
    g_publishedHook = hook;
}

void CNVSInfo::SetChannelsMatchedHook(ChannelsPublishedHook hook)
{
    g_matchedHook = hook;
}

void CNVSInfo::ReplaceChannels(ChannelList channels)
{
    Replace(std::move(channels), false);
}

void CNVSInfo::ReplaceRebuiltChannels(ChannelList channels)
{
    Replace(std::move(channels), true);
}

void CNVSInfo::Replace(ChannelList channels, bool restoreOwnConnections)
{
    // What the channels leaving now run on is the latest choice: it outlives them.
    const ChannelSnapshot leaving = Channels();
    for (const ChannelPtr& c : *leaving)
        if (c)
            StoreOwnConnection(c->GetID(), c->IsDirectMode());
    if (restoreOwnConnections) {
        const auto stored = GetStoredOwnConnections();
        for (const ChannelPtr& c : channels) {
            const auto it = std::find_if(stored.begin(), stored.end(),
                [&](const auto& entry) { return entry.first == c->GetID(); });
            if (it == stored.end() || !it->second)
                continue;
            // Not yet published, so nothing plays it: it only forgets the NVR's connection.
            c->SetConnectionID(-1);
            c->SetDirectMode();
        }
        // The stream a video wall shows a channel on is the wall's choice, not the driver's
        // default: the new channel of the same ID keeps it (the wall's next configuration
        // would bring it back only then).
        for (const ChannelPtr& c : channels) {
            for (const ChannelPtr& was : *leaving)
                if (was && c->HasSecondStream() && was->GetID() == c->GetID())
                    c->SetWallStreamIndex(was->GetWallStreamIndex());
        }
        // Before they are published: a save made from now on writes the operator's choices,
        // not the engine's defaults.
        ApplyChannelSettingsTo(channels);
        // A camera that offers one stream plays it, on the wall and in the live view, whatever
        // the driver's default or an earlier choice was: there is no second stream to ask for.
        // The stored choices stay in the settings for when it offers two again.
        for (const ChannelPtr& c : channels) {
            if (c->HasSecondStream())
                continue;
            c->SetWallStreamIndex(0);
            c->SetLiveStreamIndex(0);
        }
        if (const ChannelsPublishedHook hook = g_matchedHook.load())
            hook(*this);
    }
    ChannelList old;
    m_channels.Update([&](ChannelList& list) {
        old.swap(list);
        list = std::move(channels);
    });
    if (restoreOwnConnections)
        if (const ChannelsPublishedHook hook = g_publishedHook.load())
            hook(*this);
    for (const ChannelPtr& c : old) {
        if (c->IsDirectMode())
            c->Disconnect(true);
        else
            DetachChannel(c.get());
    }
}

void CNVSInfo::StoreOwnConnection(const QString& channelId, bool own)
{
    std::lock_guard lock(m_dataLock);
    const auto it = std::find_if(m_ownConnections.begin(), m_ownConnections.end(),
        [&](const auto& entry) { return entry.first == channelId; });
    if (it != m_ownConnections.end())
        it->second = own;
    else
        m_ownConnections.emplace_back(channelId, own);
}

std::vector<std::pair<QString, bool>> CNVSInfo::GetStoredOwnConnections() const
{
    std::lock_guard lock(m_dataLock);
    return m_ownConnections;
}

std::vector<QString> CNVSInfo::GetKeptNestedEntries() const
{
    std::lock_guard lock(m_dataLock);
    return m_keptNestedEntries;
}

void CNVSInfo::ConnectOwnConnectionChannels()
{
    std::vector<ChannelPtr> waiting;
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels)
        if (c && c->IsDirectMode() && !c->IsConnected() && !c->IsReconnecting())
            waiting.push_back(c);
    if (waiting.empty())
        return;
    // Together, so that cameras that do not answer hold the NVR's connect for one connect's
    // time, not one per channel.
    std::vector<std::thread> threads;
    threads.reserve(waiting.size());
    for (const ChannelPtr& c : waiting)
        threads.emplace_back([c] { c->ConnectVia(c.get()); });
    std::vector<std::thread::id> ids;
    for (const std::thread& t : threads)
        ids.push_back(t.get_id());
    {
        std::lock_guard lock(m_ownConnectLock);
        m_ownConnectThreads.insert(m_ownConnectThreads.end(), ids.begin(), ids.end());
    }
    vyra::WaitForThreads(threads);
    std::lock_guard lock(m_ownConnectLock);
    for (const std::thread::id& id : ids) {
        const auto it = std::find(m_ownConnectThreads.begin(), m_ownConnectThreads.end(), id);
        if (it != m_ownConnectThreads.end())
            m_ownConnectThreads.erase(it);
    }
}
