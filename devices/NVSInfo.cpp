/*
 * Keeps an NVR's channels and child NVRs and looks them up, plays, copies, compares and removes
 * them for the family drivers. Both lists are published snapshots: a reader walks the one it took
 * while Update puts a changed list in place. The receive channels and the playback source key are
 * plain fields guarded by m_dataLock instead. Most lookups try the NVR's own channels first and
 * then descend into the children. OpenSite stores the connection ID that PlayChannels and channels
 * in NVR mode later use.
 */
#include "devices/NVSInfo.h"

#include "devices/DeviceClock.h"
#include "devices/EngineCalls.h"
#include "devices/KestNVRLV.h"
#include "devices/KestNVRPB.h"
#include "devices/MollNVRLV.h"
#include "devices/MollNVRPB.h"
#include "devices/SiteInfo.h"

#include "platform/core/Text.h"
#include "platform/core/Waits.h"

#include "sdk/vyrasite/vyrasite.h"

#include <thread>

CNVSInfo::CNVSInfo(CDevice* parent)
    : CDevice(parent)
{
    SetType(TypeNVR);
    SetModelName(QStringLiteral("VU-RAD"));
    SetConnectionLost(false);
}

CNVSInfo::~CNVSInfo()
{
    // Destroying a std::thread that is still joinable ends the program, so the threads must be
    // finished before the members go.
    StopThreads();
}

std::shared_ptr<CNVSInfo> CNVSInfo::CreateByPlugin(const QString& plugin, CDevice* parent)
{
    std::shared_ptr<CNVSInfo> nvr;
    if (plugin == QLatin1String("MollNVRLV"))
        nvr = std::make_shared<CMollNVRLV>(parent);
    else if (plugin == QLatin1String("MollNVRPB"))
        nvr = std::make_shared<CMollNVRPB>(parent);
    else if (plugin == QLatin1String("KestNVRLV"))
        nvr = std::make_shared<CKestNVRLV>(parent);
    else if (plugin == QLatin1String("KestNVRPB"))
        nvr = std::make_shared<CKestNVRPB>(parent);
    else
        return nullptr;
    // Only the four names accepted above get here, so anything not starting with Moll is a Kest
    // driver. SeekToStartAndPlay tests for this 4 to choose the playback family.
    nvr->SetNVRFamily(plugin.startsWith(QLatin1String("Moll")) ? 2 : 4);
    return nvr;
}

QString CNVSInfo::GetKey() const
{
    QString key;
    AppendKeyPath(key);
    return key;
}

// --- Lookups --------------------------------------------------------------------------------

bool CNVSInfo::FindByID(const QString& id, CDevice*& out)
{
    // The NVR itself comes before its channels, and those before the children, so with duplicate
    // IDs the nearest holder wins. When nothing matches, out is left unchanged.
    if (HasID(id)) {
        out = this;
        return true;
    }
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels) {
        if (c->FindByID(id, out))
            return true;
    }
    const ChildSnapshot children = Children();
    for (const auto& child : *children) {
        if (child->FindByID(id, out))
            return true;
    }
    return false;
}

std::shared_ptr<CDevice> CNVSInfo::FindSharedByID(const QString& id)
{
    // When no shared_ptr owns this NVR, lock() gives null instead of throwing.
    if (HasID(id))
        return weak_from_this().lock();
    // This search already covers the channels of all nested children, so a channel anywhere below
    // is found before a child NVR with the same ID.
    if (ChannelPtr c = FindChannelShared(id))
        return c;
    const ChildSnapshot children = Children();
    for (const auto& child : *children) {
        if (auto found = child->FindSharedByID(id))
            return found;
    }
    return nullptr;
}

bool CNVSInfo::IsType(int kind) const
{
    // Only a top-level NVR is of kind 0; a child NVR answers false for every kind.
    return kind == 0 && GetParent() == nullptr;
}

bool CNVSInfo::GetChannelID(int index, QString& out) const
{
    // The range check and the read use the same snapshot. Fetching the list twice would let a
    // rebuild shorten it in between and make the index invalid.
    const ChannelSnapshot channels = Channels();
    if (index < 0 || index >= int(channels->size()))
        return false;
    out = (*channels)[index]->GetID();
    return true;
}

bool CNVSInfo::GetChildID(int index, QString& out) const
{
    const ChildSnapshot children = Children();
    if (index < 0 || index >= int(children->size()))
        return false;
    out = (*children)[index]->GetID();
    return true;
}

CNVSInfo::ChannelPtr CNVSInfo::GetChannelAt(int index) const
{
    const ChannelSnapshot channels = Channels();
    if (index < 0 || index >= int(channels->size()))
        return nullptr;
    return (*channels)[index];
}

CSiteInfo* CNVSInfo::AddChannel(const QString& name, QString& outID)
{
    auto channel = std::make_shared<CSiteInfo>(this);
    channel->SetName(name);
    outID = channel->GetID();
    // The channel is named before it is published, so no other thread sees it without its name.
    // The caller gets a borrowed pointer that lasts only while the list or a snapshot holds the
    // channel.
    m_channels.Update([&](ChannelList& list) { list.push_back(channel); });
    return channel.get();
}

void CNVSInfo::AddChannelCopy(const CSiteInfo* source)
{
    if (!source)
        return;
    auto channel = std::make_shared<CSiteInfo>(this);
    // The copy keeps the source's connection ID, where CopyFrom of a whole NVR puts in the one its
    // caller gives.
    channel->CopyFrom(source->GetConnectionID(), source);
    m_channels.Update([&](ChannelList& list) { list.push_back(channel); });
}

void CNVSInfo::AddChild(std::shared_ptr<CNVSInfo> child)
{
    if (child)
        m_children.Update([&](auto& list) { list.push_back(std::move(child)); });
}

bool CNVSInfo::FindChannel(const QString& id, CSiteInfo*& out) const
{
    ChannelPtr c = FindChannelShared(id);
    if (!c)
        return false;
    // The local shared pointer ends with this call, so out stays valid only while the list or a
    // snapshot still holds the channel.
    out = c.get();
    return true;
}

CNVSInfo::ChannelPtr CNVSInfo::FindChannelShared(const QString& id) const
{
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels) {
        if (c->HasID(id))
            return c;
    }
    const ChildSnapshot children = Children();
    for (const auto& child : *children) {
        if (ChannelPtr c = child->FindChannelShared(id))
            return c;
    }
    return nullptr;
}

bool CNVSInfo::FindChannelByIPAndIndex(const QString& ip, int index, CSiteInfo*& out) const
{
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels) {
        if (c->GetIP() == ip && c->GetChannelIndex() == index) {
            out = c.get();
            return true;
        }
    }
    const ChildSnapshot children = Children();
    for (const auto& child : *children) {
        if (child->FindChannelByIPAndIndex(ip, index, out))
            return true;
    }
    return false;
}

bool CNVSInfo::FindChild(const QString& id, CNVSInfo*& out) const
{
    // All direct children are compared before any of them is searched, so a direct child wins over
    // a deeper one with the same ID under an earlier sibling.
    const ChildSnapshot children = Children();
    for (const auto& child : *children) {
        if (child->GetID() == id) {
            out = child.get();
            return true;
        }
    }
    for (const auto& child : *children) {
        if (child->FindChild(id, out))
            return true;
    }
    return false;
}

bool CNVSInfo::RemoveChannel(const QString& id)
{
    // Collects the erased channels so that they stay alive and are disconnected only after they
    // have left the published list. Every channel with the ID goes, here and in the children, and
    // the answer is true even if there was none.
    std::vector<ChannelPtr> removed;
    m_channels.Update([&](ChannelList& list) {
        std::erase_if(list, [&](const ChannelPtr& c) {
            if (c->GetID() != id)
                return false;
            removed.push_back(c);
            return true;
        });
    });
    for (const ChannelPtr& c : removed)
        c->Disconnect(true);
    const ChildSnapshot children = Children();
    for (const auto& child : *children)
        child->RemoveChannel(id);
    return true;
}

bool CNVSInfo::RemoveChild(const QString& id)
{
    m_children.Update([&](auto& list) {
        std::erase_if(list, [&](const auto& child) { return child->GetID() == id; });
    });
    // Taken after the erase, so the descent visits only the children that remain.
    const ChildSnapshot children = Children();
    for (const auto& child : *children)
        child->RemoveChild(id);
    return true;
}

void CNVSInfo::DeleteAllChannels()
{
    ChannelList old;
    m_channels.Update([&](ChannelList& list) { old.swap(list); });
    // EndReconnect reaches every channel before the first Disconnect. In a single loop the last
    // channel would get it only after all the earlier disconnects had run.
    for (const ChannelPtr& c : old)
        c->EndReconnect();
    for (const ChannelPtr& c : old)
        c->Disconnect(true);
}

void CNVSInfo::DetachChannel(CSiteInfo* channel)
{
    // The NVR's connection is being replaced: the channel forgets it without engine calls, so
    // its destructor (on whichever thread drops the last snapshot) has nothing to release.
    channel->SetPlaying(false);
    channel->SetConnectionID(-1);
}

void CNVSInfo::ClearChannelList()
{
    ReplaceChannels({});
}

// --- Receive channels -----------------------------------------------------------------------

void CNVSInfo::AddReceiveChannel(const QString& channelId, int number)
{
    std::lock_guard lock(m_dataLock);
    // A repeated ID replaces its map entry but adds to the number list: ID A added with 1 and then
    // 2 leaves A at 2 and the list at 1, 2.
    m_receiveChannelMap[channelId] = number;
    m_receiveChannels.push_back(number);
}

std::vector<int> CNVSInfo::GetReceiveChannelNumbers() const
{
    std::lock_guard lock(m_dataLock);
    // The copy is made while the lock is held, so the caller can walk it without locking.
    return m_receiveChannels;
}

void CNVSInfo::ClearReceiveChannels()
{
    std::lock_guard lock(m_dataLock);
    m_receiveChannelMap.clear();
    m_receiveChannels.clear();
}

// --- Playing channels -----------------------------------------------------------------------

bool CNVSInfo::PlayChannel(const QString& key)
{
    // Only the first slash splits the key, so 2/7/5 asks child 2 to play 7/5, which splits it
    // again. An unknown child ends the search with false.
    const int slash = key.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const QString childId = key.left(slash);
        const ChildSnapshot children = Children();
        for (const auto& child : *children) {
            if (child->GetID() == childId)
                return child->PlayChannel(key.mid(slash + 1));
        }
        return false;
    }
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels) {
        if (c->GetID() != key)
            continue;
        if (!c->IsPlaying()) {
            if (!c->IsConnected()) {
                // A channel on its own connection being retried is left to its reconnect
                // thread, as a direct camera is: no connect on this thread.
                if (c->IsDirectMode()) {
                    if (!c->IsReconnecting())
                        c->Connect(-1);
                } else if (c->GetConnectionMode() == CSiteInfo::ModeNVR) {
                    // A channel in NVR mode shares this NVR's connection, so it is given that ID
                    // instead of opening one of its own.
                    c->Connect(GetConnectionID());
                }
            }
            c->Play();
        }
        // True means that the channel was found. Play is called even when the connect above was
        // skipped or failed, and its result is not looked at.
        return true;
    }
    return false;
}

void CNVSInfo::BuildPlayList(std::string& out) const
{
    QStringList parts;
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels) {
        // Channels in direct mode are left out, since they do not run on the NVR connection this
        // list is sent to.
        if (c->IsPlaying() && !c->IsDirectMode())
            parts << c->GetEngineChannel();
    }
    // Engine channels 1 and 4 give 1&4. With nothing playing, out is not touched, so PlayChannels
    // starts from an empty string and can take empty as nothing to send.
    if (!parts.isEmpty())
        out = vyra::ToUtf8(parts.join(QLatin1Char('&')));
}

void CNVSInfo::PlayChannels()
{
    std::string list;
    BuildPlayList(list);
    if (!list.empty())
        engine::PlayChannels(GetConnectionID(), list);
}

// --- Copies and comparisons -----------------------------------------------------------------

QString CNVSInfo::GetPlaybackSourceKey() const
{
    std::lock_guard lock(m_dataLock);
    return m_strPlaybackSourceKey;
}

void CNVSInfo::SetPlaybackSourceKey(QString key)
{
    std::lock_guard lock(m_dataLock);
    m_strPlaybackSourceKey = std::move(key);
}

void CNVSInfo::CopyFrom(int connectionId, const CNVSInfo* source)
{
    // Copying an NVR onto itself would append its own channels and children a second time.
    if (!source || source == this)
        return;
    SetID(source->GetID());
    SetName(source->GetName());
    SetIP(source->GetIP());
    SetPort(source->GetPort(0), 0);
    SetUsername(source->GetUsername());
    SetPassword(source->GetPassword());
    // The caller's connection ID is used here and handed on to every copied child and channel; the
    // source's own is not taken over. The playback source key and stored channel settings are not
    // copied either.
    SetConnectionID(connectionId);
    SetNVRFamily(source->GetNVRFamily());
    SetKeepAliveStop(source->IsKeepAliveStop());
    SetKeepAliveFinished(source->IsKeepAliveFinished());
    SetReconnectActive(source->IsReconnectActive());
    SetLinkUp(source->IsLinkUp());
    SetReportDisconnect(source->GetReportDisconnect());
    SetReconnectIdle(source->IsReconnectIdle());
    SetLastEvent(source->GetLastEvent());
    const ChildSnapshot children = source->Children();
    for (const auto& child : *children) {
        // The plugin name recreates the child with the same driver class, and a child whose name
        // is not known is skipped with everything below it.
        auto copy = CreateByPlugin(child->GetPluginName(), this);
        if (!copy)
            continue;
        copy->CopyFrom(connectionId, child.get());
        AddChild(copy);
    }
    ChannelList channels;
    const ChannelSnapshot sourceChannels = source->Channels();
    for (size_t j = 0; j < sourceChannels->size(); ++j) {
        auto channel = std::make_shared<CSiteInfo>(this);
        channel->CopyFrom(connectionId, (*sourceChannels)[j].get());
        // The index becomes the position in the source's list, whatever index the source channel
        // carried.
        channel->SetChannelIndex(int(j));
        channels.push_back(channel);
    }
    // One update adds all copies behind the channels already here, so a reader sees either none or
    // all of them.
    m_channels.Update(
        [&](ChannelList& list) { list.insert(list.end(), channels.begin(), channels.end()); });
}

namespace {

bool SameChannel(const CDevice* a, const CDevice* b)
{
    // IDs are not compared, so a channel and a copy with an ID of its own still count as the same
    // while their settings agree.
    return a->GetName() == b->GetName() && a->GetIP() == b->GetIP() && a->GetPort() == b->GetPort()
        && a->GetUsername() == b->GetUsername() && a->GetPassword() == b->GetPassword()
        && a->GetMAC() == b->GetMAC() && a->GetModelName() == b->GetModelName();
}

} // namespace

bool CNVSInfo::HasSameChannels(const std::vector<CSiteInfo*>& other) const
{
    const ChannelSnapshot channels = Channels();
    if (channels->size() != other.size())
        return false;
    // Channels are compared position by position, so the same channels in another order count as
    // different, and so does a null entry.
    for (size_t i = 0; i < other.size(); ++i) {
        if (!other[i] || !SameChannel((*channels)[i].get(), other[i]))
            return false;
    }
    return true;
}

bool CNVSInfo::IsSameAsCamera(const CDevice* camera) const
{
    const ChannelSnapshot channels = Channels();
    if (channels->size() != 1 || !camera)
        return false;
    return SameChannel(channels->front().get(), camera);
}

// --- Helpers of the drivers -----------------------------------------------------------------

void CNVSInfo::WaitUntil(const std::function<bool()>& pred)
{
    // The condition is tested before the first pause, so one that already holds costs no wait.
    // There is no time limit: a condition that never comes true blocks the caller for good.
    while (!pred()) {
        if (vyra::IsUiThread()) {
            vyra::PumpMessages(50);
        } else {
            CDeviceClock::SleepMs(50);
            std::this_thread::yield();
        }
    }
}

CNVSInfo::HeldDevices CNVSInfo::WaitReconnectIdle(CDevice* task)
{
    HeldDevices keep { weak_from_this().lock(), task ? task->weak_from_this().lock() : nullptr };
    if (task) {
        // For a task that is not an NVR the cast gives null, and the wait then only polls until
        // its reconnect is idle.
        auto* nvr = dynamic_cast<CNVSInfo*>(task);
        WaitUntil([task, nvr] {
            if (nvr)
                nvr->AbortReconnectAttempt(); // again each time: one may begin after an abort
            return task->IsReconnectIdle();
        });
    }
    return keep;
}

int CNVSInfo::OpenSite(int siteType, int port, CBaseCallback* callback)
{
    engine::ConnectArgs args;
    args.host = GetIP();
    args.port = port;
    args.user = GetUsername();
    args.password = GetPassword();
    args.siteType = siteType;
    args.stream = 1;
    int error = 0;
    const int id = engine::CreateSite(args, error);
    // The ID is stored on failure too: a negative one makes IsConnected answer false, and no
    // callback is registered for it.
    SetConnectionID(id);
    if (id >= 0) {
        VyraSite_Client client;
        client.Object(id);
        client.RegisterCallback(callback);
    }
    return id;
}

std::optional<QString> CNVSInfo::ReadSiteText(int id, SiteText which)
{
    VyraSite_Client client;
    client.Object(id);
    const auto read = [&](char* buffer, int size) {
        return which == SiteText::Description ? client.GetSiteInfo(buffer, size)
                                              : client.GetSiteConnectState(buffer, size);
    };
    // Called without a buffer, the engine answers the size it needs; the second call fills the
    // text in. The buffer is a member used without a lock here, so calls on one NVR must come one
    // at a time.
    const int n = read(nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    // One more zeroed byte than the engine asked for, so the text always ends.
    m_siteInfo.assign(size_t(n) + 1, '\0');
    // The size passed is n, not n + 1, so the added zero byte is out of the engine's reach: for 10
    // bytes the buffer holds 11.
    if (read(m_siteInfo.data(), n) <= 0)
        return QString();
    return vyra::FromField(m_siteInfo.data(), size_t(n));
}

bool CNVSInfo::ResetChannelsWithAudio(int audioOff)
{
    if (!IsConnected())
        return false;
    const ChildSnapshot children = Children();
    // Each child resets through its own driver, which knows its family's audio-off value; audioOff
    // is applied only to this NVR's own channels. The children's answers are not looked at.
    for (const auto& child : *children)
        child->ResetChannels();
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels)
        c->SetAudioState(audioOff);
    return true;
}
