#pragma once

// One stored layout of a sequence group: its content (cells and device copies), GUID, name and
// dwell time. Owned by its group. User-interface thread only.

#include "liveview/LayoutContent.h"

#include <QString>

#include <memory>
#include <vector>

class CSeqLayoutInfo {
public:
    CSeqLayoutInfo(); // a fresh GUID, empty content, dwell 5 s
    virtual ~CSeqLayoutInfo();
    CSeqLayoutInfo(const CSeqLayoutInfo&) = delete;
    CSeqLayoutInfo& operator=(const CSeqLayoutInfo&) = delete;

    QString GetGUID() const { return m_guid; }
    void SetGUID(const QString& guid) { m_guid = guid; }
    QString GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    int GetTime() const { return m_time; }
    void SetTime(int seconds) { m_time = seconds; }
    CLayoutContent* GetContent() const { return m_content.get(); }

    std::vector<CELL_INFO> Auxiliary; // no operation fills it

private:
    std::unique_ptr<CLayoutContent> m_content;
    QString m_guid;
    QString m_name;
    int m_time = 5;
};
