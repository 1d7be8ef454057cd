#pragma once

// A list of sequence groups in display order: the document's groups of the live view, or the
// groups of one video-wall monitor. The list owns its groups and frees the ones it removes.
// It also reads and writes its "SeqManagerSetting" form:
//
//   <SeqManagerSetting>
//     <SeqGroup Name="" ID="">
//       <SeqLayout Name="" ID="" Time="5"> <Cells>...</Cells> <Devices>...</Devices> </SeqLayout>
//
// User-interface thread only. Pointers into the list are valid until the next change of it;
// hold GUIDs, not pointers, across anything that may change the groups.

#include "liveview/SeqGroupInfo.h"

#include <memory>
#include <vector>

namespace vyra {
class CXmlDocument;
class IEnXMLDOMElement;
} // namespace vyra

class CSeqManager {
public:
    CSeqManager() = default;
    CSeqManager(const CSeqManager&) = delete;
    CSeqManager& operator=(const CSeqManager&) = delete;

    // The new, empty list gets one group named "Sequence Group".
    void ResetToDefault();
    // Appends a group with a fresh GUID and the next free default name ("Favorite Group1"...).
    CSeqGroupInfo* AddGroup(QString& guid);
    // Appends a group with the given GUID (also an empty one); an empty name becomes the next
    // free default name.
    CSeqGroupInfo* InsertGroup(const QString& name, const QString& guid);
    bool RemoveGroup(const QString& guid);
    bool RemoveLayout(const QString& groupGuid, const QString& layoutGuid);
    bool FindGroup(const QString& guid, CSeqGroupInfo** out) const;
    bool GetGroupGUID(unsigned index, QString& guid) const;
    // Layouts of the only group; -1 unless the list holds exactly one group.
    int GetSingleGroupLayoutCount() const;
    int GetGroupCount() const { return int(m_groups.size()); }
    const std::vector<std::unique_ptr<CSeqGroupInfo>>& Groups() const { return m_groups; }
    void RemoveAll() { m_groups.clear(); }

    // Appends the groups of a "SeqManagerSetting" element (the list is not emptied first).
    void ReadXml(const vyra::IEnXMLDOMElement& section);
    // Fills the "SeqManagerSetting" element.
    void WriteXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& section) const;

private:
    std::vector<std::unique_ptr<CSeqGroupInfo>> m_groups;
};
