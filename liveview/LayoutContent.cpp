#include "liveview/LayoutContent.h"

#include "devices/CameraEntryMatch.h"
#include "devices/DeviceManager.h"
#include "devices/KestNVRLV.h"
#include "devices/MollNVRLV.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/core/Text.h"
#include "xml/EnXMLDOMElement.h"

#include <algorithm>

namespace {

std::function<bool()> g_compareSequence;

bool IsChannel(const CDevice* device)
{
    const CDevice* parent = device ? device->GetParent() : nullptr;
    return parent && parent->GetType() == CDevice::TypeNVR;
}

bool IsNvrEntry(const CDevice* entry)
{
    return entry && entry->GetType() == CDevice::TypeNVR;
}

std::vector<CSiteInfo*> ChannelsOf(const CDevice* entry)
{
    std::vector<CSiteInfo*> out;
    if (!IsNvrEntry(entry))
        return out;
    const auto channels = static_cast<const CNVSInfo*>(entry)->Channels();
    for (const auto& c : *channels)
        out.push_back(c.get());
    return out;
}

// A copy stands for the live device it was made from by their IDs too: the name, address and
// login it was copied with go stale when the operator modifies the device, the IDs do not.
bool SameIdAs(const CDevice* copy, const CDevice* live)
{
    return copy && live && !live->GetID().isEmpty() && copy->GetID() == live->GetID();
}

// The NVR copy holds the live channel's copy, by IDs (the NVR's and the channel's).
bool HoldsChannelById(const CDevice* entry, const CDevice* channel)
{
    if (!IsNvrEntry(entry) || !SameIdAs(entry, channel->GetParent()))
        return false;
    const auto channels = ChannelsOf(entry);
    return std::any_of(
        channels.begin(), channels.end(), [&](const CSiteInfo* c) { return SameIdAs(c, channel); });
}

// The channel copy stands for the live channel. Two channels of one NVR or encoder may carry
// the same name, address and MAC, so their IDs decide when both have one.
bool SameChannelAs(const CSiteInfo* copy, const CDevice* live)
{
    if (!copy->GetID().isEmpty() && !live->GetID().isEmpty())
        return copy->GetID() == live->GetID();
    return copy->IsSameCamera(live);
}

// The NVR copy holds a copy of the live channel: by IDs, or by names where the IDs are missing.
bool HoldsChannel(const CDevice* entry, const CDevice* channel)
{
    if (HoldsChannelById(entry, channel))
        return true;
    if (!IsNvrEntry(entry) || !entry->IsSameDevice(channel->GetParent()))
        return false;
    const auto channels = ChannelsOf(entry);
    return std::any_of(channels.begin(), channels.end(),
        [&](const CSiteInfo* c) { return SameChannelAs(c, channel); });
}

// A camera of its own, other than `camera`, that the device manager holds now has the ID.
bool AnotherCameraHasId(const QString& id, const CDevice* camera)
{
    const CDeviceManager* devices = CDeviceManager::Current();
    if (!devices || id.isEmpty())
        return false;
    const CDeviceManager::DeviceSnapshot list = devices->Devices();
    return std::any_of(list->begin(), list->end(), [&](const auto& d) {
        return d.get() != camera && d->GetType() == CDevice::TypeCamera && d->GetID() == id;
    });
}

// The camera entries that stand for the live camera, by the device list's rule: its ID, else an
// alike entry on the same port whose ID no other camera held now has (two cameras at one
// address may differ in port and ID only, and a camera moved to another port keeps its entry).
// `alike`: found that second way.
std::vector<CSiteInfo*> CameraEntriesOf(
    const std::vector<std::shared_ptr<CDevice>>& entries, const CDevice* camera, bool* alike)
{
    std::vector<CSiteInfo*> cameras;
    for (const auto& entry : entries)
        if (entry->GetType() == CDevice::TypeCamera)
            cameras.push_back(static_cast<CSiteInfo*>(entry.get()));
    std::vector<CSiteInfo*> found = CameraEntriesFor(
        cameras, camera, [camera](const QString& id) { return AnotherCameraHasId(id, camera); });
    if (alike)
        *alike = found.empty() || !SameCameraId(found.front(), camera);
    return found;
}

void SetBindings(CSiteInfo* site, const std::vector<CMonitorCellInfo>& bindings)
{
    site->ClearCellBindings();
    site->AppendCellBindings(bindings);
}

bool SameBinding(const CMonitorCellInfo& a, const CMonitorCellInfo& b)
{
    if (a.MonitorGUID != b.MonitorGUID || a.CellID != b.CellID)
        return false;
    return !(g_compareSequence && g_compareSequence()) || a.SeqGUID == b.SeqGUID;
}

void AppendUnlessPresent(CSiteInfo* site, const CMonitorCellInfo& binding)
{
    auto bindings = site->GetCellBindings();
    for (const CMonitorCellInfo& b : bindings)
        if (SameBinding(b, binding))
            return;
    bindings.push_back(binding);
    SetBindings(site, bindings);
}

// The bindings a new copy starts with: those of the live device under the sequence (with the
// cell, when cellMatters), or else one binding for the cell.
std::vector<CMonitorCellInfo> FirstBindings(const CSiteInfo* live, const QString& monitorGUID,
    const QString& seqGUID, int cellID, bool cellMatters)
{
    std::vector<CMonitorCellInfo> out;
    for (const CMonitorCellInfo& b : live->GetCellBindings()) {
        if (b.SeqGUID == seqGUID && (!cellMatters || b.CellID == cellID))
            out.push_back({ monitorGUID, b.CellID, false, true, b.SeqGUID });
    }
    if (out.empty())
        out.push_back({ monitorGUID, cellID, false, true, seqGUID });
    return out;
}

// A copy that never connects: the live connection id is not carried over (dropping the copy
// would otherwise close the live device's connection).
std::shared_ptr<CSiteInfo> CopySite(CDevice* parent, const CSiteInfo* live)
{
    auto copy = std::make_shared<CSiteInfo>(parent);
    copy->CopyFrom(-1, live);
    copy->SetChannelIndex(live->GetChannelIndex());
    copy->SetDomainName(live->GetDomainName());
    if (live->IsDirectMode())
        copy->SetDirectMode();
    else
        copy->SetNVRMode();
    return copy;
}

void RemoveChannelCopy(CNVSInfo* nvr, const CSiteInfo* channel)
{
    auto list = *nvr->Channels();
    std::erase_if(list, [&](const auto& c) { return c.get() == channel; });
    nvr->ReplaceChannels(std::move(list));
}

} // namespace

CLayoutContent::~CLayoutContent()
{
    Reset();
}

void CLayoutContent::SetCompareSequenceQuery(std::function<bool()> query)
{
    g_compareSequence = std::move(query);
}

std::shared_ptr<CDevice> CLayoutContent::CreateDeviceCopy(
    int kind, const QString& pluginName, const QString& id)
{
    std::shared_ptr<CDevice> copy;
    if (kind == 1) {
        copy = std::make_shared<CSiteInfo>(nullptr);
        copy->SetPluginName(pluginName);
    } else if (kind == 2) {
        if (pluginName == QLatin1String("MollNVRLV")) {
            copy = std::make_shared<CMollNVRLV>(nullptr);
            copy->SetNVRFamily(2);
        } else if (pluginName == QLatin1String("KestNVRLV")) {
            copy = std::make_shared<CKestNVRLV>(nullptr);
            copy->SetNVRFamily(4);
        }
    }
    if (copy)
        copy->SetID(id);
    return copy;
}

CSiteInfo* CLayoutContent::BindingHolder(CDevice* entry)
{
    if (!entry)
        return nullptr;
    if (IsNvrEntry(entry)) {
        const auto channels = ChannelsOf(entry);
        return channels.empty() ? nullptr : channels.front();
    }
    return entry->GetType() == CDevice::TypeCamera ? static_cast<CSiteInfo*>(entry) : nullptr;
}

std::vector<CMonitorCellInfo> CLayoutContent::Bindings(const CDevice* entry)
{
    const CSiteInfo* holder = BindingHolder(const_cast<CDevice*>(entry));
    return holder ? holder->GetCellBindings() : std::vector<CMonitorCellInfo>();
}

bool CLayoutContent::HasDevice(const CDevice* device) const
{
    if (!device)
        return false;
    if (IsChannel(device)) {
        for (const auto& entry : Devices) {
            if (HoldsChannel(entry.get(), device))
                return true;
        }
        return false;
    }
    return !CameraEntriesOf(Devices, device, nullptr).empty();
}

void CLayoutContent::AddCellDevice(
    const QString& monitorGUID, const QString& seqGUID, CDevice* device, int cellID)
{
    if (!device || device->GetType() != CDevice::TypeCamera)
        return; // an NVR itself is not shown in a cell
    if (HasDevice(device)) {
        AddBinding(monitorGUID, seqGUID, device, cellID);
        return;
    }
    const auto* live = static_cast<const CSiteInfo*>(device);
    if (IsChannel(device)) {
        const CDevice* parent = device->GetParent();
        auto nvr = CreateDeviceCopy(2, QStringLiteral("KestNVRLV"), parent->GetID());
        nvr->SetNVRFamily(parent->GetNVRFamily());
        nvr->SetName(parent->GetName());
        nvr->SetIP(parent->GetIP());
        nvr->SetPort(parent->GetPort(0), 0);
        nvr->SetMAC(parent->GetMAC());
        nvr->SetUsername(parent->GetUsername());
        nvr->SetPassword(parent->GetPassword());
        auto channel = CopySite(nvr.get(), live);
        channel->ClearCellBindings();
        channel->AppendCellBindings(FirstBindings(live, monitorGUID, seqGUID, cellID, true));
        static_cast<CNVSInfo*>(nvr.get())->ReplaceChannels({ channel });
        Devices.push_back(std::move(nvr));
        return;
    }
    auto camera = CopySite(nullptr, live);
    camera->ClearCellBindings();
    camera->AppendCellBindings(FirstBindings(live, monitorGUID, seqGUID, cellID, false));
    Devices.push_back(std::move(camera));
}

void CLayoutContent::AddBinding(
    const QString& monitorGUID, const QString& seqGUID, CDevice* device, int cellID)
{
    if (!device)
        return;
    const CMonitorCellInfo binding { monitorGUID, cellID, false, true, seqGUID };
    if (IsChannel(device)) {
        for (const auto& entry : Devices) {
            const bool byId = HoldsChannelById(entry.get(), device);
            if (!byId && (!IsNvrEntry(entry.get()) || !entry->IsSameDevice(device->GetParent())))
                continue;
            for (CSiteInfo* channel : ChannelsOf(entry.get())) {
                if (byId ? SameIdAs(channel, device) : SameChannelAs(channel, device)) {
                    AppendUnlessPresent(channel, binding);
                    break;
                }
            }
        }
        return;
    }
    bool alike = false;
    for (CSiteInfo* camera : CameraEntriesOf(Devices, device, &alike)) {
        // The stored entry of a camera added again takes its new ID: the tour and the cell
        // moves find the camera by it.
        if (alike && !device->GetID().isEmpty())
            camera->SetID(device->GetID());
        AppendUnlessPresent(camera, binding);
    }
}

// The channel copy or camera entry of a device key that has a binding at the cell (any cell
// for -1); null when none.
CSiteInfo* CLayoutContent::FindEntryByKey(const QString& key, int cell) const
{
    const int slash = key.indexOf(QLatin1Char('/'));
    const QString nvrId = slash < 0 ? QString() : key.left(slash);
    const QString siteId = slash < 0 ? key : key.mid(slash + 1);
    auto hasCell = [cell](const CSiteInfo* s) {
        if (cell < 0)
            return true;
        for (const CMonitorCellInfo& b : s->GetCellBindings())
            if (b.CellID == cell)
                return true;
        return false;
    };
    for (const auto& entry : Devices) {
        if (slash >= 0) {
            if (!IsNvrEntry(entry.get()) || entry->GetID() != nvrId)
                continue;
            for (CSiteInfo* channel : ChannelsOf(entry.get()))
                if (channel->GetID() == siteId && hasCell(channel))
                    return channel;
        } else if (entry->GetType() == CDevice::TypeCamera && entry->GetID() == key) {
            auto* camera = static_cast<CSiteInfo*>(entry.get());
            if (hasCell(camera))
                return camera;
        }
    }
    return nullptr;
}

void CLayoutContent::MoveCell(const QString& deviceKey, int newCell, int oldCell)
{
    CSiteInfo* site = FindEntryByKey(deviceKey, oldCell);
    if (!site)
        return;
    auto bindings = site->GetCellBindings();
    for (CMonitorCellInfo& b : bindings) {
        if (b.CellID == oldCell) {
            b.CellID = newCell;
            break;
        }
    }
    SetBindings(site, bindings);
}

void CLayoutContent::SwapCells(const QString& keyA, const QString& keyB, int cellA, int cellB)
{
    CSiteInfo* first = FindEntryByKey(keyA, cellA);
    CSiteInfo* second = keyB == keyA ? first : FindEntryByKey(keyB, cellB);
    if (first && first == second) {
        // One device in both cells: its two cells change places in one pass.
        auto bindings = first->GetCellBindings();
        for (CMonitorCellInfo& b : bindings) {
            if (b.CellID == cellA)
                b.CellID = cellB;
            else if (b.CellID == cellB)
                b.CellID = cellA;
        }
        SetBindings(first, bindings);
        return;
    }
    auto move = [](CSiteInfo* site, int from, int to) {
        if (!site)
            return;
        auto bindings = site->GetCellBindings();
        for (CMonitorCellInfo& b : bindings)
            if (b.CellID == from)
                b.CellID = to;
        SetBindings(site, bindings);
    };
    // Both are looked up before either changes.
    move(first, cellA, cellB);
    move(second, cellB, cellA);
}

void CLayoutContent::RemoveCellsFrom(int cellCount)
{
    auto trim = [cellCount](CSiteInfo* site) {
        auto bindings = site->GetCellBindings();
        std::erase_if(
            bindings, [cellCount](const CMonitorCellInfo& b) { return b.CellID >= cellCount; });
        SetBindings(site, bindings);
        return !bindings.empty();
    };
    std::erase_if(Devices, [&](const std::shared_ptr<CDevice>& entry) {
        if (IsNvrEntry(entry.get())) {
            auto* nvr = static_cast<CNVSInfo*>(entry.get());
            for (CSiteInfo* channel : ChannelsOf(nvr))
                if (!trim(channel))
                    RemoveChannelCopy(nvr, channel);
            return nvr->GetChannelCount() == 0;
        }
        return entry->GetType() != CDevice::TypeCamera
            || !trim(static_cast<CSiteInfo*>(entry.get()));
    });
}

void CLayoutContent::RemoveBinding(const QString& monitorGUID, const QString& seqGUID, int cellID)
{
    auto removeFrom = [&](CSiteInfo* site) {
        auto bindings = site->GetCellBindings();
        const auto it = std::find_if(bindings.begin(), bindings.end(), [&](const auto& b) {
            return b.MonitorGUID == monitorGUID && b.SeqGUID == seqGUID && b.CellID == cellID;
        });
        const bool found = it != bindings.end();
        if (found) {
            bindings.erase(it);
            SetBindings(site, bindings);
        }
        return found;
    };
    bool done = false;
    for (size_t i = 0; i < Devices.size() && !done;) {
        CDevice* entry = Devices[i].get();
        bool drop = false;
        if (IsNvrEntry(entry)) {
            auto* nvr = static_cast<CNVSInfo*>(entry);
            for (CSiteInfo* channel : ChannelsOf(nvr)) {
                done = removeFrom(channel);
                if (channel->GetCellBindingCount() == 0)
                    RemoveChannelCopy(nvr, channel);
                if (done)
                    break;
            }
            drop = nvr->GetChannelCount() == 0;
        } else if (entry->GetType() == CDevice::TypeCamera) {
            auto* camera = static_cast<CSiteInfo*>(entry);
            done = removeFrom(camera);
            drop = camera->GetCellBindingCount() == 0;
        }
        if (drop)
            Devices.erase(Devices.begin() + i);
        else
            ++i;
    }
}

void CLayoutContent::RekeyBindings(const QString& from, const QString& to)
{
    for (const auto& entry : Devices) {
        std::vector<CSiteInfo*> sites = ChannelsOf(entry.get());
        if (entry->GetType() == CDevice::TypeCamera)
            sites.push_back(static_cast<CSiteInfo*>(entry.get()));
        for (CSiteInfo* site : sites) {
            auto bindings = site->GetCellBindings();
            bool changed = false;
            for (CMonitorCellInfo& b : bindings) {
                if (b.MonitorGUID == from) {
                    b.MonitorGUID = to;
                    changed = true;
                }
            }
            if (changed)
                SetBindings(site, bindings);
        }
    }
}

void CLayoutContent::RemoveCellDevice(const QString& monitorGUID, int cellID, const CDevice* device)
{
    if (!device)
        return;
    auto at = [&](const CMonitorCellInfo& b) {
        return b.MonitorGUID == monitorGUID && b.CellID == cellID;
    };
    // Drops the site's bindings at the cell; true when the whole entry should go instead.
    auto strip = [&](CSiteInfo* site) {
        auto bindings = site->GetCellBindings();
        if (bindings.size() < 2)
            return std::any_of(bindings.begin(), bindings.end(), at);
        std::erase_if(bindings, at);
        SetBindings(site, bindings);
        return false;
    };
    const bool channel = IsChannel(device);
    const std::vector<CSiteInfo*> cameras
        = channel ? std::vector<CSiteInfo*>() : CameraEntriesOf(Devices, device, nullptr);
    // An entry that holds the channel by its NVR's ID and its own stands for it; entries alike
    // in every setting (another NVR at the same address) count only when none does.
    const EntryChoice held = channel
        ? EntriesPreferringId(
            Devices, [&](CDevice* entry) { return HoldsChannelById(entry, device); },
            [&](CDevice* entry) {
                return IsNvrEntry(entry) && entry->HasSameSettings(device->GetParent())
                    && static_cast<CNVSInfo*>(entry)->IsSameAsCamera(device);
            })
        : EntryChoice {};
    std::erase_if(Devices, [&](const std::shared_ptr<CDevice>& entry) {
        if (channel) {
            if (std::find(held.entries.begin(), held.entries.end(), entry.get())
                == held.entries.end())
                return false;
            const bool same = !held.byId;
            // Only that channel's binding there goes: an entry read with several keeps the
            // others, also one bound at the same cell.
            auto* nvr = static_cast<CNVSInfo*>(entry.get());
            for (CSiteInfo* c : ChannelsOf(nvr))
                if ((same ? SameChannelAs(c, device) : SameIdAs(c, device)) && strip(c))
                    RemoveChannelCopy(nvr, c);
            return nvr->GetChannelCount() == 0;
        }
        return std::find(cameras.begin(), cameras.end(), entry.get()) != cameras.end()
            && strip(static_cast<CSiteInfo*>(entry.get()));
    });
}

bool CLayoutContent::StripCell(const QString& monitorGUID, int cellID,
    const std::function<bool(const CDevice* entry, const CSiteInfo* site)>& which)
{
    auto at = [&](const CMonitorCellInfo& b) {
        return b.MonitorGUID == monitorGUID && b.CellID == cellID;
    };
    bool stripped = false;
    // True when the site held a binding there; it then keeps only its others.
    auto strip = [&](CSiteInfo* site) {
        auto bindings = site->GetCellBindings();
        if (std::erase_if(bindings, at) == 0)
            return false;
        SetBindings(site, bindings);
        stripped = true;
        return true;
    };
    std::erase_if(Devices, [&](const std::shared_ptr<CDevice>& entry) {
        if (IsNvrEntry(entry.get())) {
            auto* nvr = static_cast<CNVSInfo*>(entry.get());
            bool changed = false;
            for (CSiteInfo* c : ChannelsOf(nvr)) {
                if (!which(entry.get(), c) || !strip(c))
                    continue;
                changed = true;
                if (c->GetCellBindingCount() == 0)
                    RemoveChannelCopy(nvr, c);
            }
            return changed && nvr->GetChannelCount() == 0;
        }
        if (entry->GetType() != CDevice::TypeCamera)
            return false;
        auto* camera = static_cast<CSiteInfo*>(entry.get());
        return which(entry.get(), camera) && strip(camera) && camera->GetCellBindingCount() == 0;
    });
    return stripped;
}

bool CLayoutContent::RemoveCellKey(const QString& monitorGUID, int cellID, const QString& deviceKey)
{
    // The whole key decides: channel IDs repeat across NVRs.
    const int slash = deviceKey.indexOf(QLatin1Char('/'));
    const QString nvrId = slash < 0 ? QString() : deviceKey.left(slash);
    const QString siteId = slash < 0 ? deviceKey : deviceKey.mid(slash + 1);
    if (siteId.isEmpty() || (slash >= 0 && nvrId.isEmpty()))
        return false;
    return StripCell(monitorGUID, cellID, [&](const CDevice* entry, const CSiteInfo* site) {
        if (slash < 0)
            return entry == site && site->GetID() == siteId;
        return IsNvrEntry(entry) && entry->GetID() == nvrId && site->GetID() == siteId;
    });
}

void CLayoutContent::ClearCellFor(const QString& monitorGUID, int cellID, const CDevice* device,
    const std::function<bool(const CSiteInfo*)>& spare)
{
    if (!device || device->GetType() != CDevice::TypeCamera)
        return;
    const bool channel = IsChannel(device);
    const std::vector<CSiteInfo*> cameras
        = channel ? std::vector<CSiteInfo*>() : CameraEntriesOf(Devices, device, nullptr);
    StripCell(monitorGUID, cellID, [&](const CDevice* entry, const CSiteInfo* site) {
        if (spare && spare(site))
            return false;
        if (!channel)
            return std::find(cameras.begin(), cameras.end(), site) == cameras.end();
        // The device's own copy stays, found as AddBinding finds it.
        if (entry == site)
            return true;
        if (HoldsChannelById(entry, device))
            return !SameIdAs(site, device);
        return !(entry->IsSameDevice(device->GetParent()) && SameChannelAs(site, device));
    });
}

void CLayoutContent::Reset()
{
    Name.clear();
    Auxiliary.clear();
    Devices.clear();
}
