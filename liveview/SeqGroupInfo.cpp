/*
 * Keeps a group's layouts in one vector that owns them and whose order is the tour order. Both
 * ways of adding end in InsertLayout, which appends at the back. Lookup and removal walk from the
 * front by GUID, so the first match wins. The pointers handed out stay the group's and die with
 * their layout.
 */
#include "liveview/SeqGroupInfo.h"

#include "platform/core/Uuid.h"
#include "platform/ui/StringTable.h"

namespace {

constexpr int kDefaultLayoutName = 732; // "Layout"

} // namespace

QString NextFreeDefaultName(const QString& base, const QStringList& names)
{
    // Takes the first gap, not the highest number plus one: with "Layout1" and "Layout3" in use, n
    // = 2 gives "Layout2".
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!names.contains(candidate, Qt::CaseSensitive))
            return candidate;
    }
}

CSeqGroupInfo::CSeqGroupInfo()
    : m_guid(vyra::NewUuidText())
{
}

CSeqGroupInfo::~CSeqGroupInfo()
{
    // Front first, as the group always freed them.
    while (!m_layouts.empty())
        m_layouts.erase(m_layouts.begin());
}

CSeqLayoutInfo* CSeqGroupInfo::AddLayout(QString& guid)
{
    // The empty name asks for a default one; the empty GUID is replaced on the next line.
    CSeqLayoutInfo* layout = InsertLayout(QString(), QString(), 5);
    layout->SetGUID(vyra::NewUuidText());
    guid = layout->GetGUID();
    return layout;
}

CSeqLayoutInfo* CSeqGroupInfo::InsertLayout(const QString& name, const QString& guid, int seconds)
{
    QString given = name;
    if (given.isEmpty()) {
        QStringList names;
        for (const auto& l : m_layouts)
            names << l->GetName();
        given = NextFreeDefaultName(vyra::StringTable::Load(kDefaultLayoutName), names);
    }
    auto layout = std::make_unique<CSeqLayoutInfo>();
    layout->SetGUID(guid);
    layout->SetName(given);
    layout->SetTime(seconds);
    m_layouts.push_back(std::move(layout));
    return m_layouts.back().get();
}

bool CSeqGroupInfo::FindLayout(const QString& guid, CSeqLayoutInfo** out) const
{
    for (const auto& l : m_layouts) {
        if (l->GetGUID() == guid) {
            if (out)
                *out = l.get();
            return true;
        }
    }
    return false;
}

bool CSeqGroupInfo::GetLayoutGUID(unsigned index, QString& guid) const
{
    // A negative number passed as the index turns into a huge unsigned one, so this single test
    // refuses it too.
    if (index >= m_layouts.size())
        return false;
    guid = m_layouts[index]->GetGUID();
    return true;
}

bool CSeqGroupInfo::RemoveLayout(const QString& guid)
{
    for (auto it = m_layouts.begin(); it != m_layouts.end(); ++it) {
        if ((*it)->GetGUID() == guid) {
            m_layouts.erase(it);
            return true;
        }
    }
    return false;
}
