#pragma once

// What one stored layout shows: its cell grid and the cameras and NVR channels bound to its
// cells. A layout never points at the devices of the device manager; it keeps copies of its
// own, which never connect:
// - a camera is one camera entry (a CSiteInfo without parent) whose bindings list its cells;
// - an NVR channel is an NVR entry (a copy of the NVR's identity) that owns exactly one channel
//   copy; a second channel of the same NVR gets a second NVR entry.
// The sequence layouts of the live view and the layouts of the video-wall monitors share this.
//
// User-interface thread only.

#include "devices/MonitorCellInfo.h"
#include "liveview/CellGrid.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CDevice;
class CNVSInfo;
class CSiteInfo;

namespace vyra {
class CXmlDocument;
class IEnXMLDOMElement;
} // namespace vyra

class CLayoutContent {
public:
    QString Name; // no operation here sets it
    std::vector<CELL_INFO> Auxiliary; // left empty by every operation here
    CCellGrid Grid;
    std::vector<std::shared_ptr<CDevice>> Devices; // the copies, in insertion order

    CLayoutContent() = default;
    ~CLayoutContent();
    CLayoutContent(const CLayoutContent&) = delete;
    CLayoutContent& operator=(const CLayoutContent&) = delete;

    // kind 1: a camera copy; kind 2: an NVR copy of the plugin "MollNVRLV" (family 2) or
    // "KestNVRLV" (family 4). Null for any other kind or plugin.
    static std::shared_ptr<CDevice> CreateDeviceCopy(
        int kind, const QString& pluginName, const QString& id);

    bool HasDevice(const CDevice* device) const;
    // Records that the camera or channel is shown in the cell (an NVR itself is ignored).
    void AddCellDevice(
        const QString& monitorGUID, const QString& seqGUID, CDevice* device, int cellID);
    // Adds the binding to the entry that already holds the device.
    void AddBinding(
        const QString& monitorGUID, const QString& seqGUID, CDevice* device, int cellID);
    // Moves the first binding of the device key at oldCell to newCell.
    void MoveCell(const QString& deviceKey, int newCell, int oldCell);
    // Exchanges the cells of two devices (or, for one key, that device's two cells).
    void SwapCells(const QString& keyA, const QString& keyB, int cellA, int cellB);
    // Drops every binding at a cell >= cellCount, and the entries left without one.
    void RemoveCellsFrom(int cellCount);
    void RemoveBinding(const QString& monitorGUID, const QString& seqGUID, int cellID);
    void RemoveCellDevice(const QString& monitorGUID, int cellID, const CDevice* device);
    // Drops the bindings at the cell of the entry stored under the device key ("NVRID/SiteID"
    // for a channel, the camera's ID), whether or not that device is live now: a channel of an
    // NVR that lists no channels (lost, unreachable at the start) is found by its key as well.
    // A channel copy or camera entry left without a binding goes, and an NVR entry without a
    // channel. False when nothing under the key was bound there.
    bool RemoveCellKey(const QString& monitorGUID, int cellID, const QString& deviceKey);
    // Frees the cell for the camera or channel: the bindings at the cell of every stored camera
    // or channel that does not stand for it go (as RemoveCellKey), except those `spare` keeps.
    void ClearCellFor(const QString& monitorGUID, int cellID, const CDevice* device,
        const std::function<bool(const CSiteInfo*)>& spare = {});
    // The bindings under monitor/layout key `from` go under `to` (a layout given a new ID).
    void RekeyBindings(const QString& from, const QString& to);
    void ClearDevices() { Devices.clear(); }
    void Reset();

    // Cells a layout holds at most (the largest grid is nine by nine); LoadCellsXml drops the
    // rest, as files and replies are outside input.
    static constexpr int kMaxCells = 81;

    // Reads the "Cells" and "Devices" children of a layout element; false for a null element.
    bool LoadXml(const vyra::IEnXMLDOMElement& layout);
    bool LoadDevicesXml(const vyra::IEnXMLDOMElement& layout);
    bool LoadCellsXml(const vyra::IEnXMLDOMElement& layout);
    // Append "Cells" / "Devices" to the layout element.
    void WriteCellsXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& layout) const;
    void WriteDevicesXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& layout) const;

    // Two bindings count as the same when monitor and cell agree and, while this answers true
    // (a layout of the video-wall tree is selected), also the sequence. Set by the frame.
    static void SetCompareSequenceQuery(std::function<bool()> query);

    // The channel copy of an NVR entry, or the camera entry itself; null for anything else.
    static CSiteInfo* BindingHolder(CDevice* entry);
    static std::vector<CMonitorCellInfo> Bindings(const CDevice* entry);

private:
    CSiteInfo* FindEntryByKey(const QString& key, int cell) const;
    // Drops the bindings at the cell from each stored camera or channel copy `which` names,
    // and what is left without one; true when one was dropped.
    bool StripCell(const QString& monitorGUID, int cellID,
        const std::function<bool(const CDevice* entry, const CSiteInfo* site)>& which);
};
