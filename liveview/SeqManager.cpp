/*
 * Keeps the ordered list of sequence groups and turns it into XML and back. AddGroup and ReadXml
 * both append through InsertGroup, which also names a nameless group; ReadXml then fills the group
 * through its InsertLayout. Lookups compare GUIDs from the front, so of two groups with the same
 * GUID the first is found or removed. ReadXml therefore keeps the IDs it loads distinct, while
 * WriteXml goes by position and needs no lookup.
 */
#include "liveview/SeqManager.h"

#include "platform/core/Text.h"
#include "platform/core/Uuid.h"
#include "platform/ui/StringTable.h"
#include "xml/EnXMLDOMElement.h"

#include <QSet>

namespace {

constexpr int kSequenceGroupName = 653; // "Sequence Group"
constexpr int kDefaultGroupName = 346; // "Favorite Group"

QString SeqAttr(const vyra::IEnXMLDOMElement& e, const char* name)
{
    // Starts empty, and ReadXml relies on that: an empty Name becomes a default name and an empty
    // ID a fresh one.
    QString v;
    e.GetAttribute(QString::fromLatin1(name), v);
    return v;
}

} // namespace

void CSeqManager::ResetToDefault()
{
    // Only appends, so the list has to be empty beforehand for this to be its single group. The
    // GUID is the one the group's constructor made.
    auto group = std::make_unique<CSeqGroupInfo>();
    group->SetName(vyra::StringTable::Load(kSequenceGroupName));
    m_groups.push_back(std::move(group));
}

CSeqGroupInfo* CSeqManager::AddGroup(QString& guid)
{
    CSeqGroupInfo* group = InsertGroup(QString(), vyra::NewUuidText());
    guid = group->GetGUID();
    return group;
}

CSeqGroupInfo* CSeqManager::InsertGroup(const QString& name, const QString& guid)
{
    QString given = name;
    if (given.isEmpty()) {
        QStringList names;
        for (const auto& g : m_groups)
            names << g->GetName();
        // Names are compared within this list only; once "Favorite Group2" is deleted, its number
        // is the next to be given out again.
        given = NextFreeDefaultName(vyra::StringTable::Load(kDefaultGroupName), names);
    }
    auto group = std::make_unique<CSeqGroupInfo>();
    group->SetGUID(guid);
    group->SetName(given);
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

bool CSeqManager::RemoveGroup(const QString& guid)
{
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        if ((*it)->GetGUID() == guid) {
            m_groups.erase(it);
            return true;
        }
    }
    return false;
}

bool CSeqManager::RemoveLayout(const QString& groupGuid, const QString& layoutGuid)
{
    CSeqGroupInfo* group = nullptr;
    // The order of the two tests matters: group is set only when FindGroup succeeds. False means
    // that either the group or the layout is missing.
    return FindGroup(groupGuid, &group) && group->RemoveLayout(layoutGuid);
}

bool CSeqManager::FindGroup(const QString& guid, CSeqGroupInfo** out) const
{
    for (const auto& g : m_groups) {
        if (g->GetGUID() == guid) {
            if (out)
                *out = g.get();
            return true;
        }
    }
    return false;
}

bool CSeqManager::GetGroupGUID(unsigned index, QString& guid) const
{
    if (index >= m_groups.size())
        return false;
    guid = m_groups[index]->GetGUID();
    return true;
}

int CSeqManager::GetSingleGroupLayoutCount() const
{
    // None or several groups give -1, because 0 already means one group without layouts.
    return m_groups.size() == 1 ? m_groups.front()->GetLayoutCount() : -1;
}

void CSeqManager::ReadXml(const vyra::IEnXMLDOMElement& section)
{
    // The tree, the ribbon and the tour find groups and layouts by ID: a repeated or empty ID
    // read from the file is replaced by a fresh one (the first holder keeps its ID), so each
    // entry can be shown, renamed and deleted on its own. The next save stores the new IDs.
    const auto unique = [](const QString& id, QSet<QString>& taken) {
        // For the IDs A, A and an empty one the results are A and two fresh GUIDs. Each result
        // goes into the set at once, so the next entry is checked against it.
        const QString kept = id.isEmpty() || taken.contains(id) ? vyra::NewUuidText() : id;
        taken.insert(kept);
        return kept;
    };
    QSet<QString> groupIds;
    // Reading appends, so the IDs already in the list count as taken before the first group is
    // read.
    for (const auto& g : m_groups)
        if (g)
            groupIds.insert(g->GetGUID());
    for (const auto& g : section.ChildElements()) {
        if (g.TagName() != QLatin1String("SeqGroup"))
            continue;
        CSeqGroupInfo* group = InsertGroup(SeqAttr(g, "Name"), unique(SeqAttr(g, "ID"), groupIds));
        // A new set for each group: layouts are looked up within their group, so two groups may
        // hold the same layout ID.
        QSet<QString> layoutIds;
        for (const auto& l : g.ChildElements()) {
            if (l.TagName() != QLatin1String("SeqLayout"))
                continue;
            const QString read = SeqAttr(l, "ID");
            const QString id = unique(read, layoutIds);
            // The dwell is stored as read; CSequenceTour counts a negative one as 0.
            CSeqLayoutInfo* layout
                = group->InsertLayout(SeqAttr(l, "Name"), id, vyra::AtoI(SeqAttr(l, "Time")));
            // Has to come before the rekeying below, which moves what was loaded under the ID from
            // the file.
            layout->GetContent()->LoadXml(l);
            // Its cameras' cells are kept under the layout's ID: they follow a new one.
            if (id != read)
                layout->GetContent()->RekeyBindings(read, id);
        }
    }
}

void CSeqManager::WriteXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& section) const
{
    // By position: groups or layouts read with the same (or no) ID are each written.
    for (const auto& group : m_groups) {
        vyra::IEnXMLDOMElement g = section.AppendChildElement(doc, QStringLiteral("SeqGroup"));
        if (!group)
            continue;
        g.SetAttribute(doc, QStringLiteral("Name"), group->GetName());
        g.SetAttribute(doc, QStringLiteral("ID"), group->GetGUID());
        for (const auto& layout : group->Layouts()) {
            vyra::IEnXMLDOMElement l = g.AppendChildElement(doc, QStringLiteral("SeqLayout"));
            if (!layout)
                continue;
            l.SetAttribute(doc, QStringLiteral("Name"), layout->GetName());
            l.SetAttribute(doc, QStringLiteral("ID"), layout->GetGUID());
            l.SetAttributeInt(doc, QStringLiteral("Time"), layout->GetTime());
            layout->GetContent()->WriteCellsXml(doc, l);
            layout->GetContent()->WriteDevicesXml(doc, l);
        }
    }
}
