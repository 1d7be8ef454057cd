/*
 * Keeps the client's main device list, a second list for the video wall and a map of device
 * copies, and finds, plays, stops and removes devices by key. Readers walk a snapshot of a list,
 * which keeps its devices alive while Update changes the list itself. General lookups try the main
 * list first and the wall list only while the wall is visible. Copies and wall entries carry the
 * connection ID of their original, so ReleaseCopy must take it from them before they are deleted.
 */
#include "devices/DeviceManager.h"

#include "devices/CameraEntryMatch.h"
#include "devices/FrameState.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include "platform/core/NetState.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"

#include <thread>

vyra::CriticalSection g_csDevices;

namespace {

std::atomic<CDeviceManager*> g_current { nullptr };

// Device ID -> a copy of that device; the e-map code reads it for camera events.
std::mutex g_copiesLock;
std::map<QString, CDeviceManager::DevicePtr> g_deviceCopies;

// The type value alone justifies the cast, so TypeNVR may be set only on a CNVSInfo. Null gives
// null, which lets callers test just the result.
CNVSInfo* AsNVR(CDevice* d)
{
    return d && d->GetType() == CDevice::TypeNVR ? static_cast<CNVSInfo*>(d) : nullptr;
}

CSiteInfo* AsCamera(CDevice* d)
{
    return d && d->GetType() == CDevice::TypeCamera ? static_cast<CSiteInfo*>(d) : nullptr;
}

// Splits a key at its first "/": the NVR part before, the site part after (empty without "/").
void SplitKey(const QString& key, QString& nvrPart, QString& sitePart, bool& hasSlash)
{
    // Only the first "/" splits: "7/3" gives "7" and "3", and "A/B/3" gives "A" and "B/3". A key
    // that starts with "/" has an empty NVR part and is then looked up whole, like a key without
    // one.
    const int slash = key.indexOf(QLatin1Char('/'));
    hasSlash = slash >= 0;
    nvrPart = hasSlash ? key.left(slash) : QString();
    sitePart = hasSlash ? key.mid(slash + 1) : QString();
}

} // namespace

CDeviceManager::CDeviceManager()
    : m_retiredWallDevices(std::make_unique<QObject>())
{
    g_current.store(this);
}

CDeviceManager::~CDeviceManager()
{
    CDeviceManager* self = this;
    // Clears the current manager only if it is still this one; a manager created later stays
    // current. The exchange writes to its first argument on failure, hence the local variable.
    g_current.compare_exchange_strong(self, nullptr);
    m_devices.Update([](auto& list) { list.clear(); });
    m_wallDevices.Update([](auto& list) { list.clear(); });
    // Deletes the batches that ClearWallDevices left waiting for the event loop, so their devices
    // are released now even if that loop no longer runs.
    m_retiredWallDevices.reset();
}

CDeviceManager* CDeviceManager::Current()
{
    return g_current.load();
}

// --- Creation and removal -------------------------------------------------------------------

CDevice* CDeviceManager::CreateDeviceForLoad(int type, const QString& plugin, QString& outID)
{
    DevicePtr device;
    if (type == CDevice::TypeCamera) {
        auto camera = std::make_shared<CSiteInfo>(nullptr);
        camera->SetPluginName(plugin);
        device = camera;
    } else if (type == CDevice::TypeNVR) {
        device = CNVSInfo::CreateByPlugin(plugin, nullptr);
    }
    if (!device)
        return nullptr;
    outID = device->GetID();
    // The list becomes the owner; the returned pointer is plain and lasts only as long as the list
    // or some snapshot holds the device. An unknown type, or a plugin that yields no NVR, returns
    // null before this and leaves outID as it was.
    m_devices.Update([&](auto& list) { list.push_back(device); });
    return device.get();
}

CDevice* CDeviceManager::CreateDevice(
    int type, const QString& plugin, const QString& name, QString& outID)
{
    CDevice* device = CreateDeviceForLoad(type, plugin, outID);
    if (!device)
        return nullptr;
    device->SetName(name);
    if (CSiteInfo* camera = AsCamera(device))
        camera->SetDirectMode();
    return device;
}

bool CDeviceManager::RemoveDevice(const QString& id)
{
    UpdateDeviceCopy(id, nullptr, 2);
    TakeOut(id, false);
    // True also when no device has the ID, so the answer does not tell whether something was
    // removed.
    return true;
}

bool CDeviceManager::DeleteNVR(const QString& id)
{
    TakeOut(id, true);
    return true;
}

void CDeviceManager::TakeOut(const QString& id, bool nvrOnly)
{
    // Holds the removed devices until the function ends. Their teardown can thus not run inside
    // the list update, and their channels can still be reached below.
    std::vector<DevicePtr> removed;
    m_devices.Update([&](auto& list) {
        std::erase_if(list, [&](const DevicePtr& d) {
            if ((nvrOnly && !AsNVR(d.get())) || d->GetID() != id)
                return false;
            removed.push_back(d);
            return true;
        });
    });
    // Taken after the removal, so it walks the devices that remain. The ID may also belong to a
    // child NVR, which is in no top-level list and has to be removed through its parent.
    const DeviceSnapshot devices = Devices();
    for (const DevicePtr& d : *devices) {
        if (CNVSInfo* nvr = AsNVR(d.get()))
            nvr->RemoveChild(id);
    }
    // Its channels' own reconnections (left running by an unreachable NVR's disconnect) end
    // here: one of them must not be the NVR's last holder, whose teardown would wait for it.
    for (const DevicePtr& d : removed) {
        if (CNVSInfo* nvr = AsNVR(d.get())) {
            const auto channels = nvr->Channels(); // held: a republish may free it
            for (const auto& channel : *channels)
                channel->StopReconnect();
        }
    }
}

bool CDeviceManager::ClearNVRChannels(const QString& id)
{
    const DeviceSnapshot devices = Devices();
    for (const DevicePtr& d : *devices) {
        if (CNVSInfo* nvr = AsNVR(d.get()); nvr && nvr->GetID() == id) {
            nvr->ClearChannelList();
            return true;
        }
    }
    return false;
}

void CDeviceManager::AddDevice(DevicePtr device)
{
    if (device)
        m_devices.Update([&](auto& list) { list.push_back(std::move(device)); });
}

void CDeviceManager::AddObserver(QObject* window)
{
    m_observers.emplace_back(window);
}

// --- Lookup ---------------------------------------------------------------------------------

bool CDeviceManager::WallVisible() const
{
    // The single condition for the wall list to take part in lookups and counts; FindDevice,
    // GetDeviceCount and GetDeviceID all ask it, so that their answers agree.
    return !m_bMainListOnly.load() && CFrameState::TabSeenHere() == CFrameState::TabVideoWall;
}

bool CDeviceManager::FindIn(const DeviceSnapshot& list, const QString& key, CDevice*& out)
{
    QString nvrPart, sitePart;
    bool hasSlash = false;
    SplitKey(key, nvrPart, sitePart, hasSlash);
    // Without an NVR part, each device is asked in list order and the first match wins. A bare
    // channel ID such as "1" may exist in several NVRs, so a caller that means one channel should
    // pass the full key.
    for (const DevicePtr& d : *list) {
        if (nvrPart.isEmpty()) {
            if (d->FindByID(key, out))
                return true;
            continue;
        }
        // Only an NVR (itself or a child NVR) owns the site part: no walk of every channel.
        CNVSInfo* nvr = AsNVR(d.get());
        if (!nvr)
            continue;
        CNVSInfo* owner = nullptr;
        // For "7/3" the owner is NVR "7", top-level or child, and "3" is sought inside it alone,
        // so channel "3" of another NVR cannot answer. If the owner lacks the channel, the walk
        // goes on to the next device.
        if (nvr->HasID(nvrPart))
            owner = nvr;
        else if (!nvr->FindChild(nvrPart, owner))
            continue;
        if (owner->FindByID(sitePart, out))
            return true;
    }
    return false;
}

// The same search as FindIn, but the result is a shared reference that stays valid after the
// device has left the list.
CDeviceManager::DevicePtr CDeviceManager::FindSharedIn(
    const DeviceSnapshot& list, const QString& key)
{
    QString nvrPart, sitePart;
    bool hasSlash = false;
    SplitKey(key, nvrPart, sitePart, hasSlash);
    for (const DevicePtr& d : *list) {
        CNVSInfo* nvr = AsNVR(d.get());
        if (nvrPart.isEmpty()) {
            if (nvr) {
                if (DevicePtr found = nvr->FindSharedByID(key))
                    return found;
            } else if (d->GetID() == key) {
                return d;
            }
            continue;
        }
        if (!nvr)
            continue;
        DevicePtr owner = nvr->FindSharedByID(nvrPart);
        // The lookup by ID can also return a channel whose ID equals the NVR part, so the type is
        // checked before the cast.
        if (owner && owner->GetType() == CDevice::TypeNVR) {
            if (DevicePtr found = static_cast<CNVSInfo*>(owner.get())->FindSharedByID(sitePart))
                return found;
        }
    }
    return nullptr;
}

bool CDeviceManager::FindDevice(const QString& key, CDevice*& out) const
{
    // The snapshot ends with this statement, so the pointer in out is not held by it.
    // FindDeviceShared suits a caller that may run beside a removal.
    if (FindIn(Devices(), key, out))
        return true;
    return WallVisible() && FindIn(WallDevices(), key, out);
}

CDeviceManager::DevicePtr CDeviceManager::FindDeviceShared(const QString& key) const
{
    if (DevicePtr found = FindSharedIn(Devices(), key))
        return found;
    return WallVisible() ? FindSharedIn(WallDevices(), key) : nullptr;
}

bool CDeviceManager::FindChannel(const QString& key, CDevice*& out) const
{
    const std::shared_ptr<CSiteInfo> found = FindChannelShared(key);
    // Leaves out unchanged when nothing is found, as FindDevice does.
    out = found ? found.get() : out;
    return found != nullptr;
}

std::shared_ptr<CSiteInfo> CDeviceManager::FindChannelShared(const QString& key) const
{
    // "7/3" gives NVR "7" and site "3"; a key without "/" gives an empty site ID. A standalone
    // camera is compared with the whole key, and the wall list is not searched here.
    const QStringList fields = key.split(QLatin1Char('/'));
    const QString nvrId = fields.value(0);
    const QString siteId = fields.value(1);
    const DeviceSnapshot devices = Devices();
    for (const DevicePtr& d : *devices) {
        if (CNVSInfo* nvr = AsNVR(d.get())) {
            if (nvr->GetID() != nvrId)
                continue;
            if (CNVSInfo::ChannelPtr channel = nvr->FindChannelShared(siteId))
                return channel;
        } else if (d->GetType() == CDevice::TypeCamera && d->GetID() == key) {
            return std::static_pointer_cast<CSiteInfo>(d);
        }
    }
    return nullptr;
}

bool CDeviceManager::FindChannel(const QString& key, CSiteInfo*& out) const
{
    const std::shared_ptr<CSiteInfo> found = FindChannelShared(key);
    out = found ? found.get() : out;
    return found != nullptr;
}

bool CDeviceManager::FindNVR(const QString& id, CDevice*& out) const
{
    // Two passes, so that a top-level NVR with the ID wins over a child NVR with the same ID, even
    // when the child's parent stands earlier in the list.
    const DeviceSnapshot devices = Devices();
    for (const DevicePtr& d : *devices) {
        if (AsNVR(d.get()) && d->GetID() == id) {
            out = d.get();
            return true;
        }
    }
    for (const DevicePtr& d : *devices) {
        CNVSInfo* child = nullptr;
        if (CNVSInfo* nvr = AsNVR(d.get()); nvr && nvr->FindChild(id, child)) {
            out = child;
            return true;
        }
    }
    return false;
}

bool CDeviceManager::FindChannelByIPAndIndex(
    const QString& ip, int channelIndex, CDevice*& out) const
{
    const DeviceSnapshot devices = Devices();
    for (const DevicePtr& d : *devices) {
        if (CNVSInfo* nvr = AsNVR(d.get())) {
            CSiteInfo* channel = nullptr;
            if (nvr->FindChannelByIPAndIndex(ip, channelIndex, channel)) {
                out = channel;
                return true;
            }
        } else if (CSiteInfo* camera = AsCamera(d.get())) {
            // Addresses are compared as text: a host name does not match the numeric address of
            // the same camera. The first match in list order is taken.
            if (camera->GetIP() == ip && camera->GetChannelIndex() == channelIndex) {
                out = camera;
                return true;
            }
        }
    }
    return false;
}

// --- Counts ---------------------------------------------------------------------------------

int CDeviceManager::GetDeviceCount(bool mainOnly) const
{
    int count = int(m_devices.Size());
    if (!mainOnly && WallVisible())
        count += int(m_wallDevices.Size());
    return count;
}

bool CDeviceManager::GetDeviceID(int index, QString& out, bool mainOnly) const
{
    if (index < 0)
        return false;
    const DeviceSnapshot devices = Devices();
    if (index < int(devices->size())) {
        out = (*devices)[index]->GetID();
        return true;
    }
    if (mainOnly || !WallVisible())
        return false;
    const DeviceSnapshot wall = WallDevices();
    // Wall devices are numbered on from the main list: with 3 main devices, index 4 is wall entry
    // 1. The count a caller loops over comes from an earlier moment, so an index past the end is
    // answered with false.
    const int wallIndex = index - int(devices->size());
    if (wallIndex >= int(wall->size()))
        return false;
    out = (*wall)[wallIndex]->GetID();
    return true;
}

int CDeviceManager::GetChannelCount() const
{
    int count = 0;
    const DeviceSnapshot devices = Devices();
    for (const DevicePtr& d : *devices) {
        if (CNVSInfo* nvr = AsNVR(d.get()))
            count += nvr->GetChannelCount();
        else if (AsCamera(d.get()))
            ++count;
    }
    return count;
}

// --- Live view and streams ------------------------------------------------------------------

bool CDeviceManager::PlayDevice(const QString& key)
{
    if (m_bPlaysRefused)
        return false;
    // Without "/", the whole key is the NVR's ID and PlayChannel receives an empty site ID. Only
    // top-level NVRs are compared, and the first one with the ID gives the final answer.
    const int slash = key.indexOf(QLatin1Char('/'));
    const QString nvrPart = slash >= 0 ? key.left(slash) : key;
    const DeviceSnapshot devices = Devices();
    for (const DevicePtr& d : *devices) {
        if (CNVSInfo* nvr = AsNVR(d.get())) {
            if (nvr->GetID() == nvrPart)
                return nvr->PlayChannel(slash >= 0 ? key.mid(slash + 1) : QString());
        } else if (CSiteInfo* camera = AsCamera(d.get()); camera && camera->GetID() == key) {
            if (!camera->IsPlaying()) {
                // A camera being retried is left to its reconnect thread (the cell says
                // "Reconnecting..." and plays once it answers): no connect on this thread.
                if (!camera->IsConnected() && !camera->IsReconnecting())
                    camera->Connect(-1);
                camera->Play();
            }
            // True means that the camera was found, not that it plays: the results of Connect and
            // Play are not looked at, and a camera already playing is left alone.
            return true;
        }
    }
    return false;
}

bool CDeviceManager::StopDevice(const QString& key)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    const QString nvrPart = slash >= 0 ? key.left(slash) : key;
    const DeviceSnapshot devices = Devices();
    for (const DevicePtr& d : *devices) {
        if (CNVSInfo* nvr = AsNVR(d.get()); nvr && nvr->GetID() == nvrPart)
            return nvr->StopChannelByID(slash >= 0 ? key.mid(slash + 1) : QString());
    }
    // Reached only when no NVR has the ID, whatever the order of the list, so an NVR goes before a
    // camera with the same ID.
    for (const DevicePtr& d : *devices) {
        if (CSiteInfo* camera = AsCamera(d.get()); camera && camera->GetID() == key) {
            camera->Stop();
            return true;
        }
    }
    return false;
}

bool CDeviceManager::SetDeviceStream(const QString& siteId, int stream)
{
    // A key "NVRID/SiteID" names that NVR's channel only (channel IDs repeat across NVRs).
    if (const auto c = siteId.contains(QLatin1Char('/')) ? FindChannelShared(siteId) : nullptr)
        return c->SetStreamIndex(stream, true) || true; // found: true whatever the engine said
    // Reached with a plain ID, or when a full key found no channel. Channels of the NVRs are tried
    // before standalone cameras, and the first one with the ID takes the stream.
    const DeviceSnapshot devices = Devices();
    for (const DevicePtr& d : *devices) {
        if (CNVSInfo* nvr = AsNVR(d.get())) {
            const auto channels = nvr->Channels();
            for (const auto& c : *channels) {
                if (c->GetID() == siteId) {
                    c->SetStreamIndex(stream, true);
                    return true;
                }
            }
        }
    }
    for (const DevicePtr& d : *devices) {
        if (CSiteInfo* camera = AsCamera(d.get()); camera && camera->GetID() == siteId) {
            camera->SetStreamIndex(stream, true);
            return true;
        }
    }
    return false;
}

// --- Whole-list operations ------------------------------------------------------------------

void CDeviceManager::DisconnectAll()
{
    // Drops the copies first, since they carry connection IDs that the disconnects below are about
    // to end.
    UpdateDeviceCopy(QString(), nullptr, 3);
    vyra::TraceBanner(QStringLiteral("Start Disconnect Device"));
    const DeviceSnapshot devices = Devices();
    std::vector<std::thread> threads;
    threads.reserve(devices->size());
    for (const DevicePtr& d : *devices) {
        CDevice* device = d.get();
        // One thread per device, so the total wait is about that of the slowest device and not the
        // sum of all. The plain pointer is valid because the snapshot holds each device until the
        // threads have been waited for.
        threads.emplace_back([device] { device->DisconnectFor(device); });
    }
    vyra::WaitForThreads(threads);
    vyra::TraceBanner(QStringLiteral("All Device Disconnect done!!"));
    // Emptied only after the threads are done, so lookups still find the devices while they
    // disconnect.
    m_devices.Update([](auto& list) { list.clear(); });
}

void CDeviceManager::SnapshotAllDevices()
{
    const int count = GetDeviceCount(false);
    for (int i = 0; i < count; ++i) {
        QString id;
        CDevice* device = nullptr;
        // The lists may change during the loop: an index or ID that no longer leads to a device is
        // passed over. Wall devices are included while the wall is visible.
        if (GetDeviceID(i, id, false) && FindDevice(id, device))
            UpdateDeviceCopy(id, device, 1);
    }
}

// The copy has no parent and takes over the original's connection ID, so whoever drops it must
// pass it to ReleaseCopy. Null, or a device that is neither camera nor NVR, gives null.
CDeviceManager::DevicePtr CDeviceManager::MakeCopy(CDevice* device)
{
    if (CNVSInfo* nvr = AsNVR(device)) {
        auto copy = CNVSInfo::CreateByPlugin(nvr->GetPluginName(), nullptr);
        if (copy)
            copy->CopyFrom(nvr->GetConnectionID(), nvr);
        return copy;
    }
    if (CSiteInfo* camera = AsCamera(device)) {
        auto copy = std::make_shared<CSiteInfo>(nullptr);
        copy->CopyFrom(camera->GetConnectionID(), camera);
        return copy;
    }
    return nullptr;
}

void CDeviceManager::ReleaseCopy(const DevicePtr& copy)
{
    // A copy carries the connection id of its original; it must never release that
    // connection when it is deleted.
    if (CNVSInfo* nvr = AsNVR(copy.get())) {
        nvr->SetConnectionID(-1);
        nvr->ClearChannelList();
    } else if (CSiteInfo* camera = AsCamera(copy.get())) {
        camera->SetPlaying(false);
        camera->SetConnectionID(-1);
    }
}

// op 1 stores a fresh copy under the ID in place of the old one, 2 removes that entry, and 3
// empties the map and ignores the ID. With op 1 and a null device, the old entry goes and nothing
// replaces it.
void CDeviceManager::UpdateDeviceCopy(const QString& id, CDevice* device, int op)
{
    // The copy is made before the lock and dropped copies are released after it, so readers of the
    // map do not wait for the copying of an NVR or for a teardown.
    DevicePtr copy = device ? MakeCopy(device) : nullptr;
    std::vector<DevicePtr> dropped;
    {
        std::lock_guard lock(g_copiesLock);
        if (op == 1) {
            auto it = g_deviceCopies.find(id);
            if (it != g_deviceCopies.end() && it->second.get() != device) {
                dropped.push_back(it->second);
                g_deviceCopies.erase(it);
            }
            if (copy)
                g_deviceCopies[id] = copy;
        } else if (op == 2) {
            auto it = g_deviceCopies.find(id);
            if (it != g_deviceCopies.end()) {
                dropped.push_back(it->second);
                g_deviceCopies.erase(it);
            }
        } else if (op == 3) {
            for (auto& entry : g_deviceCopies)
                dropped.push_back(entry.second);
            g_deviceCopies.clear();
        }
    }
    for (const DevicePtr& d : dropped)
        ReleaseCopy(d);
    // With any op but 1 the new copy was not stored and dies here, so it has to give up the shared
    // connection ID first.
    if (op != 1 && copy)
        ReleaseCopy(copy);
}

CDeviceManager::DevicePtr CDeviceManager::GetDeviceCopy(const QString& id) const
{
    std::lock_guard lock(g_copiesLock);
    auto it = g_deviceCopies.find(id);
    // The returned reference keeps the copy alive after the lock ends, but a later
    // UpdateDeviceCopy may still set its connection ID to -1 while the caller holds it.
    return it == g_deviceCopies.end() ? nullptr : it->second;
}

std::map<QString, CDeviceManager::DevicePtr> CDeviceManager::GetDeviceCopies() const
{
    std::lock_guard lock(g_copiesLock);
    // Copies the map but shares the devices in it: callers may iterate without the lock, yet they
    // see the same device objects as other readers.
    return g_deviceCopies;
}

void CDeviceManager::MarkAllNVRsDisconnected()
{
    const DeviceSnapshot devices = Devices();
    // Walks by index because the trace names the NVR's place in the list. Skipping NVRs already
    // marked lost keeps repeated network checks from marking and tracing the same loss again;
    // standalone cameras are not touched.
    for (size_t i = 0; i < devices->size(); ++i) {
        CNVSInfo* nvr = AsNVR((*devices)[i].get());
        // An NVR on this computer answers without a network.
        if (!nvr || nvr->IsConnectionLost() || vyra::IsLoopbackHost(nvr->GetIP().toStdString()))
            continue;
        nvr->MarkLostByNetworkCheck();
        vyra::Trace(QStringLiteral("====Internet disconnect NVS[%1] %2====\r\n")
                        .arg(int(i))
                        .arg(nvr->GetName()));
    }
}

// --- Video-wall devices ---------------------------------------------------------------------

void CDeviceManager::AddWallDevice(CDevice* record)
{
    if (!record)
        return;
    const DeviceSnapshot wall = WallDevices();
    if (CNVSInfo* nvrRecord = AsNVR(record)) {
        // When the wall already has the NVR, only the record's first channel is merged. If NVR "7"
        // is listed with channel "1", a record of "7" with channel "2" adds that channel, while
        // another record with channel "1" just adds its cells.
        CNVSInfo::ChannelPtr first = nvrRecord->GetChannelAt(0);
        for (const DevicePtr& d : *wall) {
            CNVSInfo* target = AsNVR(d.get());
            if (!target || target->GetID() != nvrRecord->GetID())
                continue;
            if (first) {
                if (CSiteInfo* c = WallChannelFor(*target->Channels(), first.get()))
                    c->AppendCellBindings(first->GetCellBindings());
                else
                    target->AddChannelCopy(first.get());
            }
            // Returns even when the record has no channel, so the wall keeps one entry per NVR ID.
            return;
        }
        auto copy = CNVSInfo::CreateByPlugin(nvrRecord->GetPluginName(), nullptr);
        if (!copy)
            return;
        // The first record of an NVR is copied whole. The wall list owns this copy, so the
        // caller's record is not kept.
        copy->CopyFrom(nvrRecord->GetConnectionID(), nvrRecord);
        m_wallDevices.Update([&](auto& list) { list.push_back(copy); });
        return;
    }
    CSiteInfo* camera = AsCamera(record);
    if (!camera)
        return;
    // Two cameras at one address may look alike but for their port and ID.
    if (CSiteInfo* target = WallCameraFor(*wall, *Devices(), camera)) {
        // A camera shown in several cells stays one wall entry that collects the cell bindings of
        // each record.
        target->AppendCellBindings(camera->GetCellBindings());
        return;
    }
    auto copy = std::make_shared<CSiteInfo>(nullptr);
    copy->CopyFrom(camera->GetConnectionID(), camera);
    m_wallDevices.Update([&](auto& list) { list.push_back(copy); });
}

void CDeviceManager::ClearWallDevices()
{
    // Swapping takes the devices out within a single update: lookups no longer find them, while
    // this vector keeps them alive.
    std::vector<DevicePtr> dropped;
    m_wallDevices.Update([&](auto& list) { dropped.swap(list); });
    if (dropped.empty())
        return;
    // The batch lets its devices go when it is deleted.
    auto* batch = new QObject(m_retiredWallDevices.get());
    // The lambda owns the devices. It runs when the batch is destroyed, by the event loop or, at
    // shutdown, together with its parent object, so ReleaseCopy is reached on both paths. As a
    // child of that parent, the batch must be created on the thread the parent lives in.
    QObject::connect(batch, &QObject::destroyed, [dropped = std::move(dropped)] {
        for (const DevicePtr& d : dropped)
            ReleaseCopy(d);
    });
    // Deletion waits for the event loop, so a wall device pointer taken earlier in the same event
    // handler is still valid when this function returns.
    batch->deleteLater();
}
