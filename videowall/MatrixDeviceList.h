#pragma once

// The document's list of video-wall servers, in the order they were added. The list owns its
// entries. Every entry reports to the list's event sink (set by the document), which posts the
// events to the main window by server ID. UI thread only.
//
// While DisconnectAll runs (its wait runs events) the entries are leaving: no lookup finds
// them, so the link events queued for them are dropped and no command reaches them; nothing is
// added or removed meanwhile. An entry whose connect runs is not removed.

#include "videowall/MatrixInfo.h"

#include <QString>

#include <memory>
#include <vector>

class CMatrixDeviceList {
public:
    CMatrixDeviceList() = default;
    ~CMatrixDeviceList();
    CMatrixDeviceList(const CMatrixDeviceList&) = delete;
    CMatrixDeviceList& operator=(const CMatrixDeviceList&) = delete;

    // Kind 4 makes a CMatrixInfo in link mode 1, appends it and writes its ID out; any other
    // kind makes nothing and returns null.
    CMatrixDevice* Add(int kind, QString& id);
    bool Find(const QString& id, CMatrixDevice*& out) const;
    // The first server (kind 4) with exactly that ID or address.
    bool FindServerByID(const QString& id, CMatrixInfo*& out) const;
    bool FindByIP(const QString& ip, CMatrixInfo*& out) const;
    bool GetIDAt(int index, QString& id) const;
    int GetCount() const { return m_leaving ? 0 : int(m_entries.size()); }
    CMatrixDevice* At(int index) const;

    bool Rename(const QString& id, const QString& name);
    // Whether another entry (a different ID) has exactly that name.
    bool IsNameTaken(const QString& id, const QString& name) const;
    // Deletes every entry with that ID (its link threads are stopped and joined); false, and
    // nothing deleted, while that entry connects or the list is being emptied.
    bool Remove(const QString& id);

    // One worker thread per entry disconnects it while the caller waits (pumping on the UI
    // thread); then every entry is deleted. Traces a banner before and after.
    void DisconnectAll();
    // For each open server link: reports the loss (event 2) and traces it.
    void DropAllOnNetworkLoss();

    // The sink every entry reports to, present and future ones.
    void SetEventSink(CMatrixInfo::EventSink sink);

private:
    std::vector<std::unique_ptr<CMatrixDevice>> m_entries;
    CMatrixInfo::EventSink m_sink;
    bool m_leaving = false; // DisconnectAll runs
};
