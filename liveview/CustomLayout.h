#pragma once

// User-defined layouts: the record, the process-wide list and the keys of the layout shown.
//
// Threads: g_CustomLayouts is read and changed only with g_csCustomLayouts held, and no pointer
// into it is kept once the lock is released (copy what you need). The layout keys below are
// UI-thread state: written by the layout selection and the main window, read by the views and
// the document, never touched by a worker; a worker that needs one gets a copy when it is
// started.

#include "liveview/LayoutCells.h"
#include "platform/core/CriticalSection.h"

#include <QString>

#include <memory>
#include <vector>

class CCustomLayout {
public:
    QString Name; // unique among the layouts, compared case-sensitively
    QString Name_GUID; // the key of the layout everywhere
    QString AccountName;
    CLayoutCells Cells;

    CCustomLayout() = default;
    CCustomLayout(const QString& name, const QString& guid, const QString& accountName)
        : Name(name)
        , Name_GUID(guid)
        , AccountName(accountName)
    {
    }
    CCustomLayout(const QString& name, const QString& guid, const CLayoutCells& cells,
        const QString& accountName)
        : Name(name)
        , Name_GUID(guid)
        , AccountName(accountName)
        , Cells(cells)
    {
    }
};

using CustomLayoutList = std::vector<std::unique_ptr<CCustomLayout>>;

// Case-insensitive order by name (upper-cased UTF-16 code units); lookups stay case-sensitive.
bool LayoutNameLess(const CCustomLayout& a, const CCustomLayout& b);
bool LayoutNameGreater(const CCustomLayout& a, const CCustomLayout& b);
void SortCustomLayouts(CustomLayoutList& list);
// First layout whose Name_GUID equals the key; nullptr when none. For g_CustomLayouts call it
// with g_csCustomLayouts held: the pointer is valid only while the lock is.
CCustomLayout* FindCustomLayout(const CustomLayoutList& list, const QString& nameGuid);

// All user-defined layouts; guarded by g_csCustomLayouts while copied or switched to.
extern CustomLayoutList g_CustomLayouts;
extern vyra::CriticalSection g_csCustomLayouts;

// Key of the layout now shown: a grid size as decimal text, or a user-defined layout's Name_GUID.
// UI thread only.
extern QString g_strLayoutKey;
// Name_GUID of the user-defined layout chosen for each mode. UI thread only.
extern QString g_strLiveviewCustomLayout;
extern QString g_strGroupCustomLayout;
extern QString g_strWallCustomLayout;
extern QString g_strWallSequenceCustomLayout;
