/*
 * Finds which stored entries stand for a given camera. An equal ID is the strong evidence;
 * matching settings serve as the fallback when IDs cannot decide. WallCameraFor builds on
 * CameraEntriesFor, while the other two lookups apply similar rules to their own lists. The
 * returned pointers are borrowed from the lists passed in and own nothing.
 */
#include "devices/CameraEntryMatch.h"

#include "devices/Device.h"
#include "devices/SiteInfo.h"

#include <algorithm>

// Two empty IDs do not count as equal, or all entries without an ID would be one camera.
bool SameCameraId(const CDevice* a, const CDevice* b)
{
    return a && b && !a->GetID().isEmpty() && a->GetID() == b->GetID();
}

// The port matters too: entries that otherwise agree but use ports 80 and 8080 are two cameras.
bool AlikeCamera(const CSiteInfo* entry, const CDevice* camera)
{
    return entry && camera && entry->IsSameCamera(camera)
        && entry->GetPort(0) == camera->GetPort(0);
}

// Returns ID matches or lookalikes, not a mix, in list order. For camera A, an entry with ID A
// wins over a lookalike without an ID.
std::vector<CSiteInfo*> CameraEntriesFor(
    const std::vector<CSiteInfo*>& entries, const CDevice* camera, const CameraIdHeld& held)
{
    std::vector<CSiteInfo*> byId, alike;
    if (!camera)
        return byId;
    for (CSiteInfo* entry : entries) {
        if (!entry)
            continue;
        // A lookalike with another ID, say B, is skipped when held reports B, since it then
        // belongs to that other camera. Without a held test it is accepted.
        if (SameCameraId(entry, camera))
            byId.push_back(entry);
        else if (AlikeCamera(entry, camera)
            && (entry->GetID().isEmpty() || !held || !held(entry->GetID())))
            alike.push_back(entry);
    }
    return byId.empty() ? alike : byId;
}

EntryChoice EntriesPreferringId(const std::vector<std::shared_ptr<CDevice>>& entries,
    const DeviceTest& byId, const DeviceTest& alike, bool unique)
{
    EntryChoice byIds, bySettings;
    byIds.byId = true;
    for (const auto& entry : entries) {
        if (!entry)
            continue;
        if (byId(entry.get()))
            byIds.entries.push_back(entry.get());
        else if (alike(entry.get()))
            bySettings.entries.push_back(entry.get());
    }
    if (!byIds.entries.empty())
        return byIds;
    // Two or more lookalikes are ambiguous, so a caller that needs a single answer gets none
    // rather than a guess.
    if (unique && bySettings.entries.size() > 1)
        bySettings.entries.clear();
    return bySettings;
}

CSiteInfo* WallCameraFor(const std::vector<std::shared_ptr<CDevice>>& wall,
    const std::vector<std::shared_ptr<CDevice>>& held, const CSiteInfo* record)
{
    std::vector<CSiteInfo*> cameras;
    for (const auto& device : wall)
        if (device && device->GetType() == CDevice::TypeCamera)
            cameras.push_back(static_cast<CSiteInfo*>(device.get()));
    // The test looks through held, not the wall, to learn whether an ID is still in use by a
    // camera.
    const auto own = CameraEntriesFor(cameras, record, [&](const QString& id) {
        return std::any_of(held.begin(), held.end(), [&](const auto& device) {
            return device && device->GetType() == CDevice::TypeCamera && device->GetID() == id;
        });
    });
    return own.empty() ? nullptr : own.front();
}

CSiteInfo* WallChannelFor(
    const std::vector<std::shared_ptr<CSiteInfo>>& channels, const CSiteInfo* record)
{
    for (const auto& channel : channels) {
        // The condition covers both ID checks: if either ID is empty, IsSameCamera decides; with
        // two IDs, only their equality counts, even when the settings agree. The record and the
        // channels must not be null.
        if (record->GetID().isEmpty() || channel->GetID().isEmpty()
                ? channel->IsSameCamera(record)
                : channel->GetID() == record->GetID())
            return channel.get();
    }
    return nullptr;
}
