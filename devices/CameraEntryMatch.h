#pragma once
// Which stored camera entries (a wall's, a layout's) stand for a camera the client holds.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CDevice;
class CSiteInfo;

// Whether a camera the client holds now has the ID.
using CameraIdHeld = std::function<bool(const QString& id)>;

// Both have an ID, and it is the same.
bool SameCameraId(const CDevice* a, const CDevice* b);

// The same camera by name, address, port, MAC, login and model. Two cameras at one address may
// share all of that but the port.
bool AlikeCamera(const CSiteInfo* entry, const CDevice* camera);

// The entries that stand for `camera`. Its ID decides: an entry with its ID is it, and then no
// other. Without one, an alike entry stands for it (a camera removed and added again comes back
// under a new ID), unless a camera held now has the entry's ID: that entry is that camera's.
std::vector<CSiteInfo*> CameraEntriesFor(
    const std::vector<CSiteInfo*>& entries, const CDevice* camera, const CameraIdHeld& held);

// Which stored entries stand for one device, where entries may be alike in every setting (one
// address for two NVRs, an encoder's channels): the entries `byId` accepts (they carry the
// device's own IDs) decide; without one, the entries `alike` accepts do. With `unique`, a
// choice by settings alone is made only when it names a single entry.
using DeviceTest = std::function<bool(CDevice* entry)>;
struct EntryChoice {
    std::vector<const CDevice*> entries;
    bool byId = false; // the entries carry the device's IDs
};
EntryChoice EntriesPreferringId(const std::vector<std::shared_ptr<CDevice>>& entries,
    const DeviceTest& byId, const DeviceTest& alike, bool unique = false);

// The client's wall list: the camera in `wall` that a camera record read from the wall stands
// for, or null. `held`: the cameras and NVRs the client holds now.
CSiteInfo* WallCameraFor(const std::vector<std::shared_ptr<CDevice>>& wall,
    const std::vector<std::shared_ptr<CDevice>>& held, const CSiteInfo* record);

// The channel of `channels` (of one NVR) that a record's channel stands for, or null. Channels
// of one NVR may look alike: the ID decides where both have one.
CSiteInfo* WallChannelFor(
    const std::vector<std::shared_ptr<CSiteInfo>>& channels, const CSiteInfo* record);
