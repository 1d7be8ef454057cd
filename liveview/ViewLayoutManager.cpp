/*
 * Holds a private list of layouts that can be changed freely and then put back as a whole. Reset
 * copies g_CustomLayouts in, the edits look layouts up by key in m_layouts, and Commit copies the
 * list out; both hold g_csCustomLayouts meanwhile. m_currentGuid may name no layout at all, in
 * which case the calls on the current cells return false. Removed layouts wait in m_removed until
 * TakeRemovedKeys hands over their keys.
 */
#include "liveview/ViewLayoutManager.h"

#include "platform/ui/StringTable.h"
#include "settings/LoginDefaults.h"

#include <QSignalBlocker>
#include <QTreeWidget>

namespace {

constexpr int kRootText = 310; // "View layout"

} // namespace

std::unique_ptr<CCustomLayout> CopyCustomLayout(const CCustomLayout& layout)
{
    // The key is kept, so after Commit g_strLayoutKey still finds the same layout. The owner is
    // replaced, whatever it was.
    return std::make_unique<CCustomLayout>(
        layout.Name, layout.Name_GUID, layout.Cells, vyra::DefaultAccountName());
}

CViewLayoutManager::CViewLayoutManager()
{
    Reset();
}

CViewLayoutManager::~CViewLayoutManager() = default;

void CViewLayoutManager::Reset()
{
    // The lock also covers the read of g_strLayoutKey, so list and key belong together. With no
    // global layouts the key stays empty.
    vyra::CsLock lock(g_csCustomLayouts);
    m_removed.clear();
    m_layouts.clear();
    m_currentGuid.clear();
    if (!g_CustomLayouts.empty()) {
        LoadFrom(g_CustomLayouts);
        m_currentGuid = g_strLayoutKey;
    }
}

void CViewLayoutManager::LoadFrom(const CustomLayoutList& list)
{
    // Clears first, so the list passed in must not be this object's own Layouts(). It takes no
    // lock; Reset already holds it.
    m_layouts.clear();
    for (const auto& l : list)
        m_layouts.push_back(CopyCustomLayout(*l));
}

void CViewLayoutManager::CopyTo(CustomLayoutList& list) const
{
    // The old entries are destroyed here: a pointer into g_CustomLayouts found before a Commit is
    // dead afterwards.
    list.clear();
    for (const auto& l : m_layouts)
        list.push_back(CopyCustomLayout(*l));
}

void CViewLayoutManager::Commit()
{
    vyra::CsLock lock(g_csCustomLayouts);
    CopyTo(g_CustomLayouts);
}

// The pointer is borrowed from m_layouts and ends with the layout's entry; null when no layout has
// the key.
CCustomLayout* CViewLayoutManager::Find(const QString& guid) const
{
    for (const auto& l : m_layouts)
        if (l->Name_GUID == guid)
            return l.get();
    return nullptr;
}

bool CViewLayoutManager::AddLayout(const CCustomLayout& layout)
{
    // Names are compared exactly, so upper and lower case make different names. The key is not
    // checked, and the caller's layout stays its own since a copy is stored.
    for (const auto& l : m_layouts)
        if (l->Name == layout.Name)
            return false;
    m_layouts.push_back(CopyCustomLayout(layout));
    return true;
}

bool CViewLayoutManager::RemoveLayout(const QString& guid)
{
    for (auto it = m_layouts.begin(); it != m_layouts.end(); ++it) {
        if ((*it)->Name_GUID == guid) {
            // Moving leaves an empty pointer in the list, which the erase takes out before
            // anything can read it. The iterator is spent after that, hence the immediate return.
            // The removed name is free for use again.
            m_removed.push_back(std::move(*it));
            m_layouts.erase(it);
            return true;
        }
    }
    return false;
}

bool CViewLayoutManager::RenameLayout(const QString& guid, const QString& name)
{
    if (IsNameTaken(name, guid))
        return false;
    CCustomLayout* layout = Find(guid);
    if (!layout)
        return false;
    layout->Name = name;
    return true;
}

bool CViewLayoutManager::IsNameTaken(const QString& name, const QString& guid) const
{
    for (const auto& l : m_layouts) {
        // With layouts A and B, asking for "A" with A's key gives false, with B's key or an empty
        // one true.
        if (l->Name == name && (guid.isEmpty() || l->Name_GUID != guid))
            return true;
    }
    return false;
}

bool CViewLayoutManager::GetCurrentCells(CLayoutCells& cells) const
{
    if (m_currentGuid.isEmpty())
        return false;
    const CCustomLayout* layout = Find(m_currentGuid);
    if (!layout)
        return false;
    // Reached only with a layout found; on the false returns cells keeps its old content, which
    // lets the caller prepare its own grid.
    CopyCells(layout->Cells, cells);
    return true;
}

bool CViewLayoutManager::SetCurrentCells(const CLayoutCells& cells)
{
    CCustomLayout* layout = Find(m_currentGuid);
    if (!layout)
        return false;
    CopyCells(cells, layout->Cells);
    return true;
}

void CViewLayoutManager::GetNameByGuid(const QString& guid, QString& name) const
{
    const CCustomLayout* layout = Find(guid);
    name = layout ? layout->Name : QString();
}

QString CViewLayoutManager::GetGuidByName(const QString& name) const
{
    for (const auto& l : m_layouts)
        if (l->Name == name)
            return l->Name_GUID;
    return QString();
}

bool CViewLayoutManager::HasLayout(const QString& guid) const
{
    return Find(guid) != nullptr;
}

std::vector<QString> CViewLayoutManager::TakeRemovedKeys()
{
    std::vector<QString> keys;
    for (const auto& l : m_removed)
        keys.push_back(l->Name_GUID);
    // Emptied so that a second call hands out no key twice.
    m_removed.clear();
    return keys;
}

void CViewLayoutManager::ClearTree(QTreeWidget* tree) const
{
    if (tree)
        tree->clear();
}

void CViewLayoutManager::FillTree(QTreeWidget* tree) const
{
    if (!tree)
        return;
    const QString currentGuid = m_currentGuid;
    QTreeWidgetItem* current = nullptr;
    {
        // Emptying the tree is no selection change of the editor's.
        const QSignalBlocker block(tree);
        ClearTree(tree);
        auto* root = new QTreeWidgetItem(tree, QStringList { vyra::StringTable::Load(kRootText) });
        for (const auto& l : m_layouts) {
            auto* item = new QTreeWidgetItem(root, QStringList { l->Name });
            item->setData(0, kKeyRole, l->Name_GUID);
            // Tree items are not editable by default; without the flag editItem would open no
            // editor. The root goes without it.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            if (!current && l->Name_GUID == currentGuid)
                current = item;
        }
    }
    // Outside the blocked part on purpose: the editor is to hear of the new current item. Null
    // leaves nothing selected.
    tree->setCurrentItem(current);
    if (current)
        tree->scrollToItem(current);
    tree->expandAll();
    tree->setFocus();
}
