#pragma once

// The layout editor's working copy of the user-defined layouts. The editor adds, renames,
// removes and re-cells layouts here only; OK writes the removed keys and the working list back
// (Commit, then the database), Cancel simply drops the copy at the next Reset.
// User-interface thread only.

#include "liveview/CustomLayout.h"

#include <QString>

#include <vector>

class QTreeWidget;

class CViewLayoutManager {
public:
    CViewLayoutManager(); // runs Reset
    virtual ~CViewLayoutManager();
    CViewLayoutManager(const CViewLayoutManager&) = delete;
    CViewLayoutManager& operator=(const CViewLayoutManager&) = delete;

    // Copies g_CustomLayouts in (under its lock); CurrentGuid becomes g_strLayoutKey.
    void Reset();
    void LoadFrom(const CustomLayoutList& list);
    void CopyTo(CustomLayoutList& list) const;
    // The working copies replace g_CustomLayouts (under its lock).
    void Commit();

    void SetCurrentGuid(const QString& guid) { m_currentGuid = guid; }
    QString CurrentGuid() const { return m_currentGuid; }
    // False (nothing added) when a layout of that Name exists.
    bool AddLayout(const CCustomLayout& layout);
    // Moves the layout to the removed list.
    bool RemoveLayout(const QString& guid);
    bool RenameLayout(const QString& guid, const QString& name);
    // Empty guid: any layout has the name; else another layout than guid has it.
    bool IsNameTaken(const QString& name, const QString& guid) const;
    bool GetCurrentCells(CLayoutCells& cells) const;
    bool SetCurrentCells(const CLayoutCells& cells);
    void GetNameByGuid(const QString& guid, QString& name) const;
    QString GetGuidByName(const QString& name) const;
    bool HasLayout(const QString& guid) const;

    // Keys of the layouts removed since the last Reset; the list is emptied.
    std::vector<QString> TakeRemovedKeys();

    // The editor's tree: root "View layout" with one item per working layout (its key in the
    // item's data); the item of CurrentGuid selected; all expanded; focus to the tree.
    void FillTree(QTreeWidget* tree) const;
    void ClearTree(QTreeWidget* tree) const;

    static void CopyCells(const CLayoutCells& source, CLayoutCells& target) { target = source; }
    static void DeleteAll(CustomLayoutList& list) { list.clear(); }

    const CustomLayoutList& Layouts() const { return m_layouts; }
    const CustomLayoutList& RemovedLayouts() const { return m_removed; }

    // The item data role that holds a layout's key in the tree.
    static constexpr int kKeyRole = 0x0100 + 1; // Qt::UserRole + 1

private:
    CCustomLayout* Find(const QString& guid) const;

    QString m_currentGuid;
    CustomLayoutList m_layouts;
    CustomLayoutList m_removed;
};

// A copy of a layout owned by the built-in administrator account.
std::unique_ptr<CCustomLayout> CopyCustomLayout(const CCustomLayout& layout);
