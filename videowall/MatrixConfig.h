#pragma once

// What the client knows of one video-wall server's configuration: its monitors with their cell
// grids and sequence groups, the NVRs and cameras the wall shows with their cell bindings, and
// the Media settings. Filled from the server's configuration documents (ParseReply) and edited
// by the Video Wall tab. UI thread only.
//
// Replies are outside input: numbers are range-checked (Square 1..9; X, Y >= 0, width and
// height >= 1 and inside the square; CellID 0..80; time_period 0..86400; ch 0..255; port empty
// or 1..65535) and each reply is capped (64 monitors, 81 cells per grid, 64 sequences, 256 NVS,
// 256 SITE, 81 Position, 256 Remove). A bad element or one past a cap is dropped; one trace
// line counts the drops.
//
// Ownership: the entries made from replies are owned here (shared pointers); a client camera
// shown directly is held by its shared pointer from the device manager.

#include "liveview/CellGrid.h"
#include "liveview/SeqManager.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CDevice;
class CSiteInfo;

// One monitor of the wall. Copies share the sequence groups.
struct WALL_MONITOR_INFO {
    QString Name;
    QString ID;
    QString GUID;
    int Mode = 0; // 0 normal, 1 sequence, 2 event ("IsSequence")
    int Shown = 1; // "IsShow"
    std::shared_ptr<CSeqManager> Groups;
};

struct REMOVE_ENTRY {
    QString MonitorGUID;
    int CellID = 0;
};

class CMatrixConfig {
public:
    using DevicePtr = std::shared_ptr<CDevice>;
    static constexpr int kMaxMonitors = 64;
    static constexpr int kMaxCells = 81;
    // Layouts of all monitors of one reply: 64 monitors with 16 each (a reply is at most
    // 1 MiB, which bounds the memory they take).
    static constexpr int kMaxSequences = 1024;
    // Devices, cameras and cell bindings of one "Devices" list: at most one for every cell of
    // every monitor.
    static constexpr int kMaxNvs = kMaxMonitors * kMaxCells;
    static constexpr int kMaxSites = kMaxMonitors * kMaxCells;
    static constexpr int kMaxPositions = kMaxMonitors * kMaxCells;
    static constexpr int kMaxRemoves = 256;

    CMatrixConfig() = default;
    ~CMatrixConfig();
    CMatrixConfig(const CMatrixConfig&) = delete;
    CMatrixConfig& operator=(const CMatrixConfig&) = delete;

    // The client's own devices (top-level NVRs and cameras) that wall entries are linked to;
    // set once by the document. Empty: nothing is linked.
    static void SetClientDevices(std::function<std::vector<DevicePtr>()> provider);

    // Reads one configuration document. 0 when it was read, -1 when it is not XML or has no
    // document element (nothing changed then).
    long ParseReply(const QString& xml);
    void Clear();
    // Elements dropped by the last ParseReply.
    int LastDropCount() const { return m_lastDrops; }

    // ---- lookups
    bool GetMonitorByName(
        const QString& name, QString& id, QString& guid, int& mode, int& shown) const;
    bool GetMonitorCells(const QString& guid, CCellGrid& grid) const;
    bool GetMonitorDevices(const QString& guid, std::vector<CDevice*>& devices) const;
    int GetSequenceLayoutCount(const QString& guid) const;
    bool FindDevice(const QString& key, CDevice*& device) const;
    bool HasCamera(const CSiteInfo* camera) const;
    const std::vector<WALL_MONITOR_INFO>& Monitors() const { return m_monitors; }
    const std::vector<DevicePtr>& Devices() const { return m_devices; }
    int GetMediaSource() const { return m_mediaSource; }
    void SetMediaSource(int source) { m_mediaSource = source; }
    bool GetFrameType() const { return m_frameType; }
    const std::vector<REMOVE_ENTRY>* RemoveList() const { return m_removeList.get(); }

    // ---- edits of monitors and their cells
    bool SetMonitorCells(const QString& guid, const CCellGrid& grid);
    void RenameMonitor(const QString& guid, const QString& name);
    void RenameGroup(const QString& guid, const QString& groupGuid, const QString& name);
    void RenameLayout(const QString& guid, const QString& layoutGuid, const QString& name);
    bool RemoveSequenceLayout(
        const QString& guid, const QString& groupGuid, const QString& layoutGuid);
    void ClearSequenceLayout(const QString& guid, const QString& layoutGuid);
    void TrimSequenceLayout(const QString& guid, const QString& layoutGuid, int cellCount);
    void RemoveSequenceCell(const QString& guid, const QString& layoutGuid, int cell);
    // Stores the mode of the monitor with that GUID (list record and copy).
    bool SetMonitorMode(const QString& guid, int mode);
    // Stores whether the monitor with that GUID is shown ("IsShow"; list record and copy).
    bool SetMonitorShown(const QString& guid, bool shown);
    // Gives a sequence layout of the first monitor with that GUID and name new cells. True when
    // the monitor has a stored copy, which is then brought up to date and written to sent (the
    // monitor as the server is to be told of it).
    bool SetSequenceLayoutCells(const QString& guid, const QString& name, const QString& groupGuid,
        const QString& layoutGuid, const CCellGrid& grid, WALL_MONITOR_INFO& sent);

    // ---- edits of the cameras shown on the wall
    // camera: a channel of a client NVR or a client camera, held shared.
    void AssignCamera(const QString& guid, const std::shared_ptr<CSiteInfo>& camera, int cell);
    void RemoveMonitorDevices(const QString& guid);
    void TrimMonitorCells(const QString& guid, int cellCount, bool sequence);
    void RemoveCellOccupant(const QString& guid, int cell);
    void MoveCameraCell(const QString& guid, const QString& key, int newCell, int oldCell);
    // Takes a given camera out of one cell: an entry with fewer than two bindings is dropped.
    void RemoveCameraFromCell(const QString& guid, int cell, const CSiteInfo* camera);
    // True when a wall entry switched (false: already that stream, then nothing is rebuilt; or
    // no wall entry shows the camera). A direct camera's stream is asked for last, pumping:
    // the caller looks its server up again afterwards.
    bool SetCameraStream(const CSiteInfo* camera, int stream);
    // A "Mollavex" camera's name, codecs and size of its current stream, asked of the camera
    // (up to 2000 ms, events keep running).
    static void RefreshCameraStream(CSiteInfo* camera);

    static DevicePtr CreateDevice(int kind, const QString& plugin, const QString& id);

private:
    WALL_MONITOR_INFO* FindMonitor(const QString& guid);
    CSeqLayoutInfo* FindLayout(const QString& guid, const QString& layoutGuid);
    void SyncCopy(const QString& guid);
    void LinkToClientDevices();
    // The camera entries (not NVR entries) that stand for a camera of the client's own.
    std::vector<CSiteInfo*> CameraEntriesOf(const CDevice* camera) const;
    void RebuildDevicesByMonitor();
    // The earlier entries that a device read from a reply describes again (`held`: whether a
    // camera the client holds now has the ID).
    std::vector<const CDevice*> EntriesDescribing(
        CDevice* entry, const std::function<bool(const QString&)>& held) const;
    void FillSequenceLayouts();

    QString m_currentGuid;
    std::vector<CELL_INFO> m_currentCells;
    bool m_monitorsInReply = false;
    std::unique_ptr<std::vector<REMOVE_ENTRY>> m_removeList;
    int m_mediaSource = 1;
    bool m_frameType = false;
    std::vector<WALL_MONITOR_INFO> m_monitors;
    std::map<QString, CCellGrid> m_cellsByMonitor;
    std::map<QString, WALL_MONITOR_INFO> m_monitorCopies;
    std::vector<DevicePtr> m_devices;
    std::map<QString, std::vector<CDevice*>> m_devicesByMonitor;
    int m_lastDrops = 0;
};

// The channels of an NVR entry, or the camera itself, as binding holders.
std::vector<CSiteInfo*> WallCameras(CDevice* entry);
