#pragma once

#include "devices/Device.h"
#include "devices/SnapshotList.h"

#include "platform/core/CriticalSection.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <map>
#include <memory>

class CSiteInfo;
class CNVSInfo;

// Serialises disconnects of devices against the device tab's workers and the live view's stop
// workers; the reconnect thread holds it around its disconnect. Never hold it while waiting for
// the user-interface thread.
extern vyra::CriticalSection g_csDevices;

// The document's list of every device the operator added, plus the devices the video-wall tab
// builds from the layouts it sends.
//
// Threads: the lists are changed on the user-interface thread only; they are published
// snapshots, so lookups may come from any thread (the snapshot thread, the event dispatch).
// Raw pointers handed out stay valid while the device is in its list; a thread other than the
// user-interface thread that keeps a device across a possible change uses FindDeviceShared.
class CDeviceManager {
public:
    using DevicePtr = std::shared_ptr<CDevice>;
    using DeviceSnapshot = CSnapshotList<CDevice>::Snapshot;

    CDeviceManager();
    ~CDeviceManager();
    CDeviceManager(const CDeviceManager&) = delete;
    CDeviceManager& operator=(const CDeviceManager&) = delete;

    // The manager of the document (the last one constructed and still alive); null when none.
    static CDeviceManager* Current();

    // While set, lookups and counts ignore the wall devices.
    std::atomic<bool> m_bMainListOnly { false };

    // --- Creation and removal (user-interface thread) -----------------------------------------
    // Type 1: a camera of the vendor `plugin`, in direct mode; type 2: an NVR driver chosen by
    // plugin name. Null (nothing appended) for any other type or plugin.
    CDevice* CreateDevice(int type, const QString& plugin, const QString& name, QString& outID);
    // The same without a name and without choosing the camera's connection mode.
    CDevice* CreateDeviceForLoad(int type, const QString& plugin, QString& outID);
    bool RemoveDevice(const QString& id);
    bool DeleteNVR(const QString& id);
    bool ClearNVRChannels(const QString& id);
    void AddWallDevice(CDevice* record);
    void ClearWallDevices();
    void AddObserver(QObject* window);
    // Appends a device made elsewhere (tests, tools).
    void AddDevice(DevicePtr device);

    // --- Lookup (any thread) ------------------------------------------------------------------
    bool FindDevice(const QString& key, CDevice*& out) const;
    DevicePtr FindDeviceShared(const QString& key) const;
    bool FindChannel(const QString& key, CDevice*& out) const;
    bool FindChannel(const QString& key, CSiteInfo*& out) const;
    // The same channel or camera, held: an NVR's reconnect rebuilds its channels on its own
    // thread, and the one found goes with the last list that holds it.
    std::shared_ptr<CSiteInfo> FindChannelShared(const QString& key) const;
    bool FindChannelByKey(const QString& key, CDevice*& out) const { return FindChannel(key, out); }
    bool FindNVR(const QString& id, CDevice*& out) const;
    bool FindChannelByIPAndIndex(const QString& ip, int channelIndex, CDevice*& out) const;

    // --- Counts and enumeration ---------------------------------------------------------------
    int GetDeviceCount(bool mainOnly) const;
    bool GetDeviceID(int index, QString& out, bool mainOnly) const;
    int GetChannelCount() const;
    DeviceSnapshot Devices() const { return m_devices.Get(); }
    DeviceSnapshot WallDevices() const { return m_wallDevices.Get(); }

    // --- Live view and streams (user-interface thread; may block while a camera connects) ------
    // Refused (false, nothing connected or played) once RefusePlays is set.
    bool PlayDevice(const QString& key);
    bool StopDevice(const QString& key);
    // Set by the program's exit before it disconnects every device: what its waits run (a
    // click, a drop, a map's pop-up) connects and plays nothing beside those disconnects.
    // DisconnectAll leaves it as it is (tools disconnect and connect again). Any thread.
    void RefusePlays(bool on) { m_bPlaysRefused = on; }
    bool PlaysRefused() const { return m_bPlaysRefused; }
    // `siteId` is a channel's full key "NVRID/SiteID", or a bare ID: then the first NVR channel
    // with that ID, else the camera with it.
    bool SetDeviceStream(const QString& siteId, int stream);

    // --- Whole-list operations ----------------------------------------------------------------
    // Disconnects every device on one thread per device, waits for all (handling queued events
    // on the user-interface thread meanwhile), then deletes them.
    void DisconnectAll();
    void SnapshotAllDevices();
    // op 1: store a copy of device under id; op 2: drop the copy of id; op 3: drop all copies.
    void UpdateDeviceCopy(const QString& id, CDevice* device, int op);
    // The copy stored for id (any thread); null when none.
    DevicePtr GetDeviceCopy(const QString& id) const;
    std::map<QString, DevicePtr> GetDeviceCopies() const;
    // Without a network: every NVR counts as lost (once until it reconnects), but one on this
    // computer's own address, which answers all the same.
    void MarkAllNVRsDisconnected();

private:
    bool WallVisible() const;
    // Takes the device (with `nvrOnly`, only an NVR) of that ID out of the list, and out of the
    // NVRs that have it as a child.
    void TakeOut(const QString& id, bool nvrOnly);
    static bool FindIn(const DeviceSnapshot& list, const QString& key, CDevice*& out);
    static DevicePtr FindSharedIn(const DeviceSnapshot& list, const QString& key);
    static DevicePtr MakeCopy(CDevice* device);
    static void ReleaseCopy(const DevicePtr& copy);

    std::atomic<bool> m_bPlaysRefused { false };
    CSnapshotList<CDevice> m_devices;
    CSnapshotList<CDevice> m_wallDevices;
    // Owns the batches of wall devices ClearWallDevices dropped. Each batch goes (its borrowed
    // connection ids cleared first, as a copy's are) once the user-interface thread is back in
    // the event loop it was dropped from (Qt's deferred deletion): until then code on that
    // thread may hold one of them by raw pointer (a lookup's answer). Other threads see the
    // wall list only through snapshots, which keep what they hold. Batches still waiting go
    // with the manager.
    std::unique_ptr<QObject> m_retiredWallDevices;
    std::vector<QPointer<QObject>> m_observers;
};
