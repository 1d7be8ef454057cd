#pragma once

// A named group of stored layouts that a sequence tour steps through, in tour order. GUIDs
// and names compare exactly (case-sensitive). User-interface thread only.

#include "liveview/SeqLayoutInfo.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CSeqGroupInfo {
public:
    CSeqGroupInfo(); // a fresh GUID, no name, no layouts
    virtual ~CSeqGroupInfo();
    CSeqGroupInfo(const CSeqGroupInfo&) = delete;
    CSeqGroupInfo& operator=(const CSeqGroupInfo&) = delete;

    // Appends a layout with a fresh GUID and the next free default name ("Layout1", ...).
    CSeqLayoutInfo* AddLayout(QString& guid);
    // Appends a layout with the given GUID (also an empty one) and dwell; an empty name becomes
    // the next free default name.
    CSeqLayoutInfo* InsertLayout(const QString& name, const QString& guid, int seconds);
    bool FindLayout(const QString& guid, CSeqLayoutInfo** out) const;
    bool GetLayoutGUID(unsigned index, QString& guid) const;
    int GetLayoutCount() const { return int(m_layouts.size()); }
    // Frees the layout with that GUID; false when there is none.
    bool RemoveLayout(const QString& guid);
    const std::vector<std::unique_ptr<CSeqLayoutInfo>>& Layouts() const { return m_layouts; }

    QString GetGUID() const { return m_guid; }
    void GetGUID(QString& out) const { out = m_guid; }
    void SetGUID(const QString& guid) { m_guid = guid; }
    QString GetName() const { return m_name; }
    void GetName(QString& out) const { out = m_name; }
    void SetName(const QString& name) { m_name = name; }

private:
    std::vector<std::unique_ptr<CSeqLayoutInfo>> m_layouts;
    QString m_guid;
    QString m_name;
};

// base followed by the first n >= 1 whose "%s%d" text is not among the names.
QString NextFreeDefaultName(const QString& base, const QStringList& names);
