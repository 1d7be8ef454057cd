// The wall's indexes kept beside its devices: cameras by monitor, sequence layouts, and the
// monitors' and layouts' lookups by GUID.
#include "videowall/MatrixConfig.h"

#include "devices/CameraEntryMatch.h"
#include "devices/Device.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/SeqGroupInfo.h"

namespace {

// The NVR entry holds the channels, pairwise by their IDs, every one having one.
bool HoldsChannelsByIds(const CNVSInfo* nvr, const std::vector<CSiteInfo*>& channels)
{
    const auto held = nvr->Channels();
    if (held->size() != channels.size())
        return false;
    for (size_t i = 0; i < channels.size(); ++i)
        if (!SameCameraId((*held)[i].get(), channels[i]))
            return false;
    return true;
}

// The NVR entry holds channels at the same channel numbers, pairwise, none of them with an ID
// other than its counterpart's.
bool HoldsChannelsAtIndexes(const CNVSInfo* nvr, const std::vector<CSiteInfo*>& channels)
{
    const auto held = nvr->Channels();
    if (held->size() != channels.size())
        return false;
    for (size_t i = 0; i < channels.size(); ++i) {
        const CSiteInfo* old = (*held)[i].get();
        if (!old || !channels[i] || old->GetChannelIndex() != channels[i]->GetChannelIndex())
            return false;
        if (!old->GetID().isEmpty() && !channels[i]->GetID().isEmpty()
            && old->GetID() != channels[i]->GetID())
            return false;
    }
    return true;
}

} // namespace

std::vector<const CDevice*> CMatrixConfig::EntriesDescribing(
    CDevice* entry, const std::function<bool(const QString&)>& held) const
{
    // Two cameras at one address may look alike but for their port and ID.
    if (entry->GetType() == CDevice::TypeCamera) {
        std::vector<CSiteInfo*> cameras;
        for (const DevicePtr& old : m_devices)
            if (old->GetType() == CDevice::TypeCamera)
                cameras.push_back(static_cast<CSiteInfo*>(old.get()));
        const std::vector<CSiteInfo*> same = CameraEntriesFor(cameras, entry, held);
        return { same.begin(), same.end() };
    }
    // So may two entries of one NVR, each with another of its channels: the entry with the
    // described channels' IDs is the one, else a single alike entry.
    const std::vector<CSiteInfo*> described = WallCameras(entry);
    const auto alike = [&](CDevice* old) {
        return old->GetType() == CDevice::TypeNVR && old->IsSameDevice(entry)
            && static_cast<CNVSInfo*>(old)->HasSameChannels(described);
    };
    const auto byId = [&](CDevice* old) {
        return alike(old) && HoldsChannelsByIds(static_cast<CNVSInfo*>(old), described);
    };
    const EntryChoice choice = EntriesPreferringId(m_devices, byId, alike);
    if (choice.byId || choice.entries.size() <= 1)
        return choice.entries;
    // Several entries alike and none with the channels' IDs (an encoder's channels share
    // every setting): the channel numbers tell them apart. Those at the described numbers are
    // the described channels again; with none, the entry is another channel, added beside.
    std::vector<const CDevice*> same;
    for (const CDevice* old : choice.entries)
        if (HoldsChannelsAtIndexes(static_cast<const CNVSInfo*>(old), described))
            same.push_back(old);
    return same;
}

void CMatrixConfig::RebuildDevicesByMonitor()
{
    // Lists of monitors no longer listed go too: their entries may be gone. Every listed
    // monitor has a list, empty or not.
    m_devicesByMonitor.clear();
    for (const WALL_MONITOR_INFO& monitor : m_monitors)
        m_devicesByMonitor[monitor.GUID];
    // One pass over the entries in their order: an entry joins, once, the list of every listed
    // monitor that one of its cameras is bound to outside a sequence.
    for (const DevicePtr& entry : m_devices) {
        for (CSiteInfo* camera : WallCameras(entry.get())) {
            for (const CMonitorCellInfo& b : camera->GetCellBindings()) {
                if (b.IsSeq)
                    continue;
                const auto list = m_devicesByMonitor.find(b.MonitorGUID);
                if (list != m_devicesByMonitor.end()
                    && (list->second.empty() || list->second.back() != entry.get()))
                    list->second.push_back(entry.get());
            }
        }
    }
}

void CMatrixConfig::FillSequenceLayouts()
{
    for (const DevicePtr& entry : m_devices) {
        for (CSiteInfo* camera : WallCameras(entry.get())) {
            for (const CMonitorCellInfo& b : camera->GetCellBindings()) {
                if (!b.IsSeq)
                    continue;
                if (CSeqLayoutInfo* layout = FindLayout(b.MonitorGUID, b.SeqGUID))
                    layout->GetContent()->AddCellDevice(b.MonitorGUID, b.SeqGUID, camera, b.CellID);
            }
        }
    }
}

WALL_MONITOR_INFO* CMatrixConfig::FindMonitor(const QString& guid)
{
    for (WALL_MONITOR_INFO& monitor : m_monitors) {
        if (monitor.GUID == guid)
            return &monitor;
    }
    return nullptr;
}

CSeqLayoutInfo* CMatrixConfig::FindLayout(const QString& guid, const QString& layoutGuid)
{
    WALL_MONITOR_INFO* monitor = FindMonitor(guid);
    if (!monitor || !monitor->Groups)
        return nullptr;
    for (const auto& group : monitor->Groups->Groups()) {
        CSeqLayoutInfo* layout = nullptr;
        if (group->FindLayout(layoutGuid, &layout) && layout && layout->GetContent())
            return layout;
    }
    return nullptr;
}

void CMatrixConfig::SyncCopy(const QString& guid)
{
    if (WALL_MONITOR_INFO* monitor = FindMonitor(guid))
        m_monitorCopies[guid] = *monitor;
}
