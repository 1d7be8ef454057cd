// The lookups of a wall configuration and the edits the Video Wall tab makes to it.
#include "videowall/MatrixConfig.h"

#include "devices/CameraEntryMatch.h"

#include "devices/Device.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LayoutContent.h"
#include "liveview/SeqGroupInfo.h"

#include <algorithm>

namespace {

// Replaces the camera's whole binding list: clear, then append. Callers pass a separate, edited
// vector rather than the camera's own list, which is already empty by the time the new one is
// appended.
void SetBindings(CSiteInfo* camera, const std::vector<CMonitorCellInfo>& bindings)
{
    camera->ClearCellBindings();
    camera->AppendCellBindings(bindings);
}

// Matches by object identity, not by ID or settings: the list comes from CameraEntriesOf, which
// has already decided which entries stand for the camera.
bool WallEntryListed(const std::vector<CSiteInfo*>& entries, const CDevice* entry)
{
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

// A camera with a parent is a channel of an NVR; one without is shown directly. Null also gives
// false, so callers test for null first, or it would be handled as a direct camera.
bool IsChannel(const CSiteInfo* camera)
{
    return camera && camera->GetParent() != nullptr;
}

// The wall's channel copy stands for the client's channel. Two channels of one NVR or encoder
// may carry the same name, address and MAC, so their IDs decide when both have one.
bool SameChannelAs(const CSiteInfo* copy, const CSiteInfo* live)
{
    // Two IDs that differ settle it, even when every setting is alike. The comparison by settings
    // is reached only when at least one side has no ID.
    if (!copy->GetID().isEmpty() && !live->GetID().isEmpty())
        return copy->GetID() == live->GetID();
    return copy->IsSameCamera(live);
}

// The wall's NVR entry holds a copy of the client's channel.
CSiteInfo* ChannelCopyIn(CDevice* entry, const CSiteInfo* channel)
{
    // The channel must have a parent, so callers check IsChannel first. The entry is compared with
    // that parent before its channels are searched, and the first matching copy is returned.
    if (entry->GetType() != CDevice::TypeNVR || !entry->IsSameDevice(channel->GetParent()))
        return nullptr;
    for (CSiteInfo* copy : WallCameras(entry))
        if (SameChannelAs(copy, channel))
            return copy;
    return nullptr;
}

// The wall's NVR entries that stand for the client's channel by its settings (the entry alike
// its NVR, its one channel alike the channel). Two NVRs may be alike in all of them (one
// address, two ports): the entry that has the NVR's ID is the one then.
std::vector<const CDevice*> ChannelEntriesOf(
    const std::vector<std::shared_ptr<CDevice>>& devices, const CSiteInfo* camera)
{
    // Never null here: both callers ask for channel entries only after IsChannel held. The result
    // is raw pointers into the given devices, to be used while those entries are still held.
    const CDevice* parent = camera->GetParent();
    const auto alike = [&](CDevice* entry) {
        if (entry->GetType() != CDevice::TypeNVR || !entry->HasSameSettings(parent))
            return false;
        // Its one channel stands for the camera: by their IDs where both have one (an
        // encoder's channels may be alike in every setting).
        const std::vector<CSiteInfo*> copies = WallCameras(entry);
        // An entry with no channel or with several is not alike, whatever its settings.
        // RemoveCameraFromCell relies on this: dropping a matched entry takes no other channel
        // with it.
        return copies.size() == 1 && SameChannelAs(copies.front(), camera)
            && static_cast<CNVSInfo*>(entry)->IsSameAsCamera(camera);
    };
    // The ID only narrows the alike entries; an entry with the NVR's ID but other settings is not
    // matched.
    const auto byId = [&](CDevice* entry) { return alike(entry) && SameCameraId(entry, parent); };
    return EntriesPreferringId(devices, byId, alike).entries;
}

// Sets the connection to -1 on every channel with this ID, in the NVR and, by recursion, in its
// child NVRs at any depth. It does not stop at the first match, and null channels and children are
// skipped.
void ForgetChannelConnection(CNVSInfo* nvr, const QString& id)
{
    if (const auto channels = nvr->Channels())
        for (const auto& channel : *channels)
            if (channel && channel->GetID() == id)
                channel->SetConnectionID(-1);
    if (const auto children = nvr->Children())
        for (const auto& child : *children)
            if (child)
                ForgetChannelConnection(child.get(), id);
}

// A wall channel may hold the connection of the client's channel it stands for: it gives it up
// before it goes, or its disconnect would stop the client's stream or close its connection.
void RemoveWallChannel(CNVSInfo* nvr, const QString& id)
{
    ForgetChannelConnection(nvr, id);
    nvr->RemoveChannel(id);
}

} // namespace

// The first monitor with exactly this name wins when names repeat. On false the output arguments
// keep what the caller had in them.
bool CMatrixConfig::GetMonitorByName(
    const QString& name, QString& id, QString& guid, int& mode, int& shown) const
{
    for (const WALL_MONITOR_INFO& monitor : m_monitors) {
        if (monitor.Name == name) {
            id = monitor.ID;
            guid = monitor.GUID;
            mode = monitor.Mode;
            shown = monitor.Shown;
            return true;
        }
    }
    return false;
}

// The caller gets a copy of the grid, so changes to it reach the wall only through
// SetMonitorCells.
bool CMatrixConfig::GetMonitorCells(const QString& guid, CCellGrid& grid) const
{
    const auto it = m_cellsByMonitor.find(guid);
    if (it == m_cellsByMonitor.end())
        return false;
    grid = it->second;
    return true;
}

// False both for a monitor that is not listed and for one without devices; the output is then
// unchanged. Only bindings outside sequences count. The pointers are owned through m_devices, so
// use them before the next edit or reply, which may drop entries.
bool CMatrixConfig::GetMonitorDevices(const QString& guid, std::vector<CDevice*>& devices) const
{
    const auto it = m_devicesByMonitor.find(guid);
    if (it == m_devicesByMonitor.end() || it->second.empty())
        return false;
    devices = it->second;
    return true;
}

// Returns -1 both when no monitor has the GUID and when the monitor has no groups, so a caller
// cannot tell these two apart.
int CMatrixConfig::GetSequenceLayoutCount(const QString& guid) const
{
    for (const WALL_MONITOR_INFO& monitor : m_monitors) {
        if (monitor.GUID == guid)
            return monitor.Groups ? monitor.Groups->GetSingleGroupLayoutCount() : -1;
    }
    return -1;
}

bool CMatrixConfig::FindDevice(const QString& key, CDevice*& device) const
{
    // A key is either a camera's ID or an NVR's ID and a channel's ID joined by a slash: "N1/C2"
    // splits at 2 into "N1" and "C2". The search starts at index 1, so a leading slash does not
    // split, and any later slash stays in the channel's part.
    const qsizetype slash = key.indexOf(QLatin1Char('/'), 1);
    for (const DevicePtr& entry : m_devices) {
        if (slash > 0) {
            if (entry->GetType() != CDevice::TypeNVR || !entry->HasID(key.left(slash)))
                continue;
            CSiteInfo* channel = nullptr;
            // A miss goes on to the next entry, because several entries may carry one NVR's ID,
            // each with another of its channels, as AssignCamera creates them.
            if (static_cast<CNVSInfo*>(entry.get())->FindChannel(key.mid(slash + 1), channel)) {
                device = channel;
                return true;
            }
            continue;
        }
        // Without a slash the ID is compared with NVR channels as well as direct cameras, and the
        // first hit in entry order is returned.
        for (CSiteInfo* camera : WallCameras(entry.get())) {
            if (camera->HasID(key)) {
                device = camera;
                return true;
            }
        }
    }
    return false;
}

bool CMatrixConfig::HasCamera(const CSiteInfo* camera) const
{
    if (!camera)
        return false;
    // The two kinds are matched differently: a direct camera through the entries standing for it,
    // a channel through its copy inside an NVR entry. AssignCamera uses this answer to choose
    // between binding an existing entry and adding one.
    if (!IsChannel(camera))
        return !CameraEntriesOf(camera).empty();
    for (const DevicePtr& entry : m_devices) {
        if (ChannelCopyIn(entry.get(), camera))
            return true;
    }
    return false;
}

// Replaces the grid of a monitor that already has one. An unknown GUID is refused rather than
// added, so no grid appears for a monitor the configuration does not have.
bool CMatrixConfig::SetMonitorCells(const QString& guid, const CCellGrid& grid)
{
    const auto it = m_cellsByMonitor.find(guid);
    if (it == m_cellsByMonitor.end())
        return false;
    it->second = grid;
    return true;
}

void CMatrixConfig::RenameMonitor(const QString& guid, const QString& name)
{
    if (WALL_MONITOR_INFO* monitor = FindMonitor(guid))
        monitor->Name = name;
}

bool CMatrixConfig::SetMonitorMode(const QString& guid, int mode)
{
    WALL_MONITOR_INFO* monitor = FindMonitor(guid);
    if (!monitor)
        return false;
    monitor->Mode = mode;
    // SyncCopy stores the whole record, not just the changed field, and creates the copy if the
    // monitor had none yet.
    SyncCopy(guid);
    return true;
}

bool CMatrixConfig::SetMonitorShown(const QString& guid, bool shown)
{
    WALL_MONITOR_INFO* monitor = FindMonitor(guid);
    if (!monitor)
        return false;
    monitor->Shown = shown ? 1 : 0;
    SyncCopy(guid);
    return true;
}

bool CMatrixConfig::SetSequenceLayoutCells(const QString& guid, const QString& name,
    const QString& groupGuid, const QString& layoutGuid, const CCellGrid& grid,
    WALL_MONITOR_INFO& sent)
{
    for (const WALL_MONITOR_INFO& monitor : m_monitors) {
        if (monitor.GUID != guid || monitor.Name != name)
            continue;
        CSeqGroupInfo* group = nullptr;
        CSeqLayoutInfo* layout = nullptr;
        // The layout is looked for in the named group only, unlike FindLayout, which tries every
        // group of the monitor. Up to here nothing has changed.
        if (!monitor.Groups || !monitor.Groups->FindGroup(groupGuid, &group) || !group
            || !group->FindLayout(layoutGuid, &layout) || !layout || !layout->GetContent())
            return false;
        // The groups are shared between copies of a monitor, so the new grid shows at once in each
        // record holding the same groups.
        layout->GetContent()->Grid = grid;
        const auto copy = m_monitorCopies.find(guid);
        // False here does not mean unchanged: the layout already has the new grid, but there is no
        // stored copy to send to the server.
        if (copy == m_monitorCopies.end())
            return false;
        copy->second = monitor;
        // Still shares its groups with the listed monitor, so sent is not a frozen snapshot: later
        // edits of the layouts show in it.
        sent = copy->second;
        return true;
    }
    return false;
}

void CMatrixConfig::RenameGroup(const QString& guid, const QString& groupGuid, const QString& name)
{
    WALL_MONITOR_INFO* monitor = FindMonitor(guid);
    if (!monitor || !monitor->Groups)
        return;
    CSeqGroupInfo* group = nullptr;
    if (monitor->Groups->FindGroup(groupGuid, &group) && group)
        group->SetName(name);
    // Also runs when the group was not found; the copy is then simply refreshed from the list
    // record.
    SyncCopy(guid);
}

void CMatrixConfig::RenameLayout(
    const QString& guid, const QString& layoutGuid, const QString& name)
{
    // FindLayout returns only layouts that have content, so one without content is not renamed.
    // The methods below use GetContent() without a check for the same reason.
    if (CSeqLayoutInfo* layout = FindLayout(guid, layoutGuid))
        layout->SetName(name);
    SyncCopy(guid);
}

bool CMatrixConfig::RemoveSequenceLayout(
    const QString& guid, const QString& groupGuid, const QString& layoutGuid)
{
    WALL_MONITOR_INFO* monitor = FindMonitor(guid);
    // No SyncCopy is needed for the removal to show in a stored copy that shares this monitor's
    // groups.
    return monitor && monitor->Groups && monitor->Groups->RemoveLayout(groupGuid, layoutGuid);
}

void CMatrixConfig::ClearSequenceLayout(const QString& guid, const QString& layoutGuid)
{
    if (CSeqLayoutInfo* layout = FindLayout(guid, layoutGuid))
        layout->GetContent()->ClearDevices();
    // The lists by monitor need no rebuild, as they are made from bindings outside sequences only.
    SyncCopy(guid);
}

void CMatrixConfig::TrimSequenceLayout(
    const QString& guid, const QString& layoutGuid, int cellCount)
{
    if (CSeqLayoutInfo* layout = FindLayout(guid, layoutGuid))
        layout->GetContent()->RemoveCellsFrom(cellCount);
    SyncCopy(guid);
}

void CMatrixConfig::RemoveSequenceCell(const QString& guid, const QString& layoutGuid, int cell)
{
    if (CSeqLayoutInfo* layout = FindLayout(guid, layoutGuid))
        layout->GetContent()->RemoveBinding(guid, layoutGuid, cell);
    SyncCopy(guid);
    RebuildDevicesByMonitor();
}

// Binds a camera to a cell in one of three ways: entries that already show it gain the binding; an
// unknown channel gets a new NVR entry holding a copy of just that channel; an unknown direct
// camera joins the list itself. Null does nothing.
void CMatrixConfig::AssignCamera(
    const QString& guid, const std::shared_ptr<CSiteInfo>& camera, int cell)
{
    if (!camera)
        return;
    CMonitorCellInfo binding;
    binding.MonitorGUID = guid;
    binding.CellID = cell;
    const auto sameCell
        = [&](const CMonitorCellInfo& b) { return b.MonitorGUID == guid && b.CellID == cell; };
    if (HasCamera(camera.get())) {
        // Collected before the loop, which may give an entry a new ID and so change what it would
        // match.
        const std::vector<CSiteInfo*> own = CameraEntriesOf(camera.get());
        for (const DevicePtr& entry : m_devices) {
            if (IsChannel(camera.get())) {
                if (CSiteInfo* channel = ChannelCopyIn(entry.get(), camera.get())) {
                    bool present = false;
                    for (const CMonitorCellInfo& b : channel->GetCellBindings())
                        present = present || sameCell(b);
                    // Assigning the same cell twice must leave one binding. RemoveCellOccupant
                    // takes out a single binding per call, so a duplicate would keep the camera on
                    // the cell.
                    if (!present)
                        channel->AppendCellBindings({ binding });
                }
            } else if (WallEntryListed(own, entry.get())) {
                auto* entryCamera = static_cast<CSiteInfo*>(entry.get());
                // An entry found as a look-alike (the camera removed and added again) takes the
                // camera's ID now, as the wall's next reply would link it: the monitor shown
                // again and the cell moves find the camera by it.
                if (!camera->GetID().isEmpty() && entryCamera->GetID() != camera->GetID()) {
                    entryCamera->SetID(camera->GetID());
                    entryCamera->SetConnectionID(camera->GetConnectionID());
                }
                bool present = false;
                for (const CMonitorCellInfo& b : entryCamera->GetCellBindings())
                    present = present || sameCell(b);
                if (!present)
                    entryCamera->AppendCellBindings({ binding });
            }
        }
    } else if (IsChannel(camera.get())) {
        const CDevice* parent = camera->GetParent();
        // The new entry takes the client NVR's own ID, so "NVR ID/channel ID" keys find it and
        // ChannelEntriesOf can prefer it among NVRs with equal settings.
        DevicePtr nvr = CreateDevice(2,
            parent->GetNVRFamily() == 4 ? QStringLiteral("KestNVRLV") : QStringLiteral("MollNVRLV"),
            parent->GetID());
        if (!nvr)
            return;
        // The entry is an object of its own, so the NVR's settings are carried over.
        // ChannelEntriesOf later requires them to equal the client NVR's before a stream change or
        // a removal reaches this entry.
        nvr->SetNVRFamily(parent->GetNVRFamily());
        nvr->SetName(parent->GetName());
        nvr->SetIP(parent->GetIP());
        nvr->SetPort(parent->GetPort(0), 0);
        nvr->SetMAC(parent->GetMAC());
        nvr->SetUsername(parent->GetUsername());
        nvr->SetPassword(parent->GetPassword());
        auto channel = std::make_shared<CSiteInfo>(static_cast<CNVSInfo*>(nvr.get()));
        // The copy is given the client channel's connection ID, which is why RemoveWallChannel
        // resets it before a channel is removed.
        channel->CopyFrom(camera->GetConnectionID(), camera.get());
        // Set rather than appended, so the copy starts with exactly this binding, whatever
        // CopyFrom brought along.
        SetBindings(channel.get(), { binding });
        if (camera->IsDirectMode())
            channel->SetDirectMode();
        else
            channel->SetNVRMode();
        static_cast<CNVSInfo*>(nvr.get())->ReplaceChannels({ channel });
        m_devices.push_back(std::move(nvr));
    } else {
        // No copy is made here: the binding goes onto the client's own camera object, and the list
        // shares its ownership. Dropping the entry later does not destroy a camera the client
        // still holds.
        camera->AppendCellBindings({ binding });
        m_devices.push_back(camera);
    }
    // GetMonitorDevices and MoveCameraCell read the lists by monitor, so the new binding is
    // invisible to them until this runs. A GUID that is not a listed monitor gets no list.
    RebuildDevicesByMonitor();
}

void CMatrixConfig::RemoveMonitorDevices(const QString& guid)
{
    std::vector<DevicePtr> kept;
    for (const DevicePtr& entry : m_devices) {
        if (entry->GetType() == CDevice::TypeNVR) {
            auto* nvr = static_cast<CNVSInfo*>(entry.get());
            for (CSiteInfo* channel : WallCameras(entry.get())) {
                std::vector<CMonitorCellInfo> bindings = channel->GetCellBindings();
                std::erase_if(bindings,
                    [&](const CMonitorCellInfo& b) { return !b.IsSeq && b.MonitorGUID == guid; });
                SetBindings(channel, bindings);
                // A channel with no binding left leaves its NVR entry, and the entry goes once its
                // last channel has. The loop walks the vector WallCameras returned, so removing
                // channels does not disturb it.
                if (bindings.empty())
                    RemoveWallChannel(nvr, channel->GetID());
            }
            if (nvr->GetChannelCount() > 0)
                kept.push_back(entry);
        } else if (entry->GetType() == CDevice::TypeCamera) {
            auto* camera = static_cast<CSiteInfo*>(entry.get());
            std::vector<CMonitorCellInfo> bindings = camera->GetCellBindings();
            std::erase_if(
                bindings, [&](const CMonitorCellInfo& b) { return b.MonitorGUID == guid; });
            SetBindings(camera, bindings);
            if (!bindings.empty())
                kept.push_back(entry);
        }
    }
    m_devices = std::move(kept);
    // Must follow the replacement of m_devices at once: until then the lists by monitor still hold
    // raw pointers to entries that may just have been destroyed.
    RebuildDevicesByMonitor();
}

// Drops bindings to cells that a smaller layout no longer has. With cellCount 4, cell 3 stays and
// cell 4 goes. The sequence flag selects which kind of binding is trimmed; the other kind is
// untouched. Entries stay listed even when left without bindings.
void CMatrixConfig::TrimMonitorCells(const QString& guid, int cellCount, bool sequence)
{
    for (const DevicePtr& entry : m_devices) {
        for (CSiteInfo* camera : WallCameras(entry.get())) {
            std::vector<CMonitorCellInfo> bindings = camera->GetCellBindings();
            const size_t before = bindings.size();
            std::erase_if(bindings, [&](const CMonitorCellInfo& b) {
                return b.MonitorGUID == guid && b.CellID >= cellCount && b.IsSeq == sequence;
            });
            if (bindings.size() != before)
                SetBindings(camera, bindings);
        }
    }
    RebuildDevicesByMonitor();
}

// Removes the first binding outside a sequence found on the cell, in entry order, and at most one
// per call.
void CMatrixConfig::RemoveCellOccupant(const QString& guid, int cell)
{
    bool removed = false;
    std::vector<DevicePtr> kept;
    for (const DevicePtr& entry : m_devices) {
        // Once the binding is removed, the remaining entries are carried over unexamined.
        if (removed) {
            kept.push_back(entry);
            continue;
        }
        for (CSiteInfo* camera : WallCameras(entry.get())) {
            std::vector<CMonitorCellInfo> bindings = camera->GetCellBindings();
            for (auto it = bindings.begin(); it != bindings.end(); ++it) {
                if (!it->IsSeq && it->MonitorGUID == guid && it->CellID == cell) {
                    // The erase invalidates the iterator, so the loop is left right after the
                    // shortened list is stored.
                    bindings.erase(it);
                    SetBindings(camera, bindings);
                    removed = true;
                    break;
                }
            }
            if (removed)
                break;
        }
        // Runs for every entry up to and including the one that matched, so channels and entries
        // that already had no binding go as well. If nothing matches, the whole list is swept this
        // way.
        if (entry->GetType() == CDevice::TypeNVR) {
            auto* nvr = static_cast<CNVSInfo*>(entry.get());
            for (CSiteInfo* channel : WallCameras(entry.get())) {
                if (channel->GetCellBindingCount() == 0)
                    RemoveWallChannel(nvr, channel->GetID());
            }
            if (nvr->GetChannelCount() > 0)
                kept.push_back(entry);
        } else if (static_cast<CSiteInfo*>(entry.get())->GetCellBindingCount() > 0) {
            kept.push_back(entry);
        }
    }
    m_devices = std::move(kept); // the entries dropped here go with their last reference
    RebuildDevicesByMonitor();
}

void CMatrixConfig::MoveCameraCell(
    const QString& guid, const QString& key, int newCell, int oldCell)
{
    const auto it = m_devicesByMonitor.find(guid);
    if (it == m_devicesByMonitor.end())
        return;
    const qsizetype slash = key.indexOf(QLatin1Char('/'), 1);
    // Does not stop at the first match: several entries may carry the same ID, and each of them is
    // moved. The key is split as in FindDevice.
    for (CDevice* entry : it->second) {
        CSiteInfo* camera = nullptr;
        if (slash > 0) {
            if (entry->GetType() == CDevice::TypeNVR && entry->HasID(key.left(slash)))
                static_cast<CNVSInfo*>(entry)->FindChannel(key.mid(slash + 1), camera);
        } else if (entry->GetType() == CDevice::TypeCamera && entry->HasID(key)) {
            camera = static_cast<CSiteInfo*>(entry);
        }
        if (!camera)
            continue;
        std::vector<CMonitorCellInfo> bindings = camera->GetCellBindings();
        for (CMonitorCellInfo& b : bindings) {
            if (b.MonitorGUID == guid && b.CellID == oldCell)
                b.CellID = newCell;
        }
        // The monitor of a binding does not change, only its cell, so the lists by monitor stay
        // right without a rebuild.
        SetBindings(camera, bindings);
        camera->SetViewContext(newCell);
    }
}

void CMatrixConfig::RemoveCameraFromCell(const QString& guid, int cell, const CSiteInfo* camera)
{
    if (!camera)
        return;
    const auto onCell = [&](const CMonitorCellInfo& b) {
        return !b.IsSeq && b.MonitorGUID == guid && b.CellID == cell;
    };
    // The matches are worked out once, before the loop, because choosing an entry by ID over a
    // look-alike weighs all entries together.
    const std::vector<CSiteInfo*> own
        = IsChannel(camera) ? std::vector<CSiteInfo*> {} : CameraEntriesOf(camera);
    const std::vector<const CDevice*> nvrEntries = IsChannel(camera)
        ? ChannelEntriesOf(m_devices, camera)
        : std::vector<const CDevice*> {};
    std::vector<DevicePtr> kept;
    for (const DevicePtr& entry : m_devices) {
        bool drop = false;
        if (IsChannel(camera)) {
            if (std::find(nvrEntries.begin(), nvrEntries.end(), entry.get()) != nvrEntries.end()) {
                for (CSiteInfo* channel : WallCameras(entry.get())) {
                    std::vector<CMonitorCellInfo> bindings = channel->GetCellBindings();
                    if (bindings.size() < 2) {
                        // The channel's only binding is on this cell, so the whole entry goes
                        // instead of staying without one. A channel bound elsewhere, or with no
                        // binding, does not cause a drop, since any_of is false on an empty list.
                        drop = drop || std::any_of(bindings.begin(), bindings.end(), onCell);
                        continue;
                    }
                    const auto first = std::find_if(bindings.begin(), bindings.end(), onCell);
                    if (first != bindings.end()) {
                        bindings.erase(first);
                        SetBindings(channel, bindings);
                    }
                }
            }
        } else if (WallEntryListed(own, entry.get())) {
            auto* entryCamera = static_cast<CSiteInfo*>(entry.get());
            std::vector<CMonitorCellInfo> bindings = entryCamera->GetCellBindings();
            if (bindings.size() < 2) {
                drop = true;
            } else {
                std::erase_if(bindings, onCell);
                SetBindings(entryCamera, bindings);
            }
        }
        if (!drop)
            kept.push_back(entry);
    }
    m_devices = std::move(kept);
    RebuildDevicesByMonitor();
}

void CMatrixConfig::RefreshCameraStream(CSiteInfo* camera)
{
    if (!camera || camera->GetPluginName() != QLatin1String("Mollavex"))
        return;
    // Read once before the query. Events run during the wait, so the stream may be switched
    // meanwhile; the answer must still be stored under the stream that was asked about.
    const int stream = camera->GetStreamIndex();
    // Index 1 asks for "Stream2"; any other index asks for "Stream1".
    const QString name = stream == 1 ? QStringLiteral("Stream2") : QStringLiteral("Stream1");
    camera->SetStreamName(stream, name);
    QString video, width, height, audio;
    // On failure the earlier codecs and size stay, though the stream name has already been set.
    if (camera->QueryStreamInfo(name, video, width, height, audio, 2000, true) != 0)
        return;
    camera->SetVideoCodec(stream, video);
    camera->SetAudioCodec(stream, audio);
    // Text that is not a number gives 0 for that dimension.
    camera->SetResolution(stream, width.toInt(), height.toInt());
}

bool CMatrixConfig::SetCameraStream(const CSiteInfo* camera, int stream)
{
    if (!camera)
        return false;
    bool switched = false;
    std::vector<DevicePtr> refresh;
    const std::vector<CSiteInfo*> own
        = IsChannel(camera) ? std::vector<CSiteInfo*> {} : CameraEntriesOf(camera);
    const std::vector<const CDevice*> nvrEntries = IsChannel(camera)
        ? ChannelEntriesOf(m_devices, camera)
        : std::vector<const CDevice*> {};
    for (const DevicePtr& entry : m_devices) {
        // Stays empty for an entry that does not show the camera, so the inner loop skips it. If
        // no entry matches, the result is false.
        std::vector<CSiteInfo*> targets;
        if (IsChannel(camera)) {
            if (std::find(nvrEntries.begin(), nvrEntries.end(), entry.get()) != nvrEntries.end())
                targets = WallCameras(entry.get());
        } else if (WallEntryListed(own, entry.get())) {
            targets = WallCameras(entry.get());
        }
        for (CSiteInfo* target : targets) {
            if (target->GetStreamIndex() == stream)
                return false;
            target->SetStreamIndex(stream, true);
            // Only direct cameras are queried afterwards; for a channel, switching the index is
            // all that happens here. The shared pointer is stored, not the raw target, so the
            // entry outlives a reply that replaces it.
            if (!IsChannel(camera))
                refresh.push_back(entry);
            switched = true;
        }
    }
    RebuildDevicesByMonitor();
    // The refresh waits pumping: a reply may replace the entries, or the server go, meanwhile.
    // The entries are held here and nothing of this configuration is touched after.
    for (const DevicePtr& entry : refresh) {
        for (CSiteInfo* target : WallCameras(entry.get()))
            RefreshCameraStream(target);
    }
    return switched;
}
