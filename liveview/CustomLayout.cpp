/*
 * Defines the shared layout list, its lock and the layout keys, with the name ordering and key
 * lookup for such lists.
 */
#include "liveview/CustomLayout.h"

#include <algorithm>

CustomLayoutList g_CustomLayouts;
vyra::CriticalSection g_csCustomLayouts;
QString g_strLayoutKey = QStringLiteral("8");
QString g_strLiveviewCustomLayout;
QString g_strGroupCustomLayout;
QString g_strWallCustomLayout;
QString g_strWallSequenceCustomLayout;

bool LayoutNameLess(const CCustomLayout& a, const CCustomLayout& b)
{
    return QString::compare(a.Name.toUpper(), b.Name.toUpper(), Qt::CaseSensitive) < 0;
}

bool LayoutNameGreater(const CCustomLayout& a, const CCustomLayout& b)
{
    return QString::compare(a.Name.toUpper(), b.Name.toUpper(), Qt::CaseSensitive) > 0;
}

void SortCustomLayouts(CustomLayoutList& list)
{
    // Stable, so layouts whose names differ only in case keep their relative order. Entries are
    // dereferenced, so none may be null.
    std::stable_sort(list.begin(), list.end(),
        [](const auto& a, const auto& b) { return LayoutNameLess(*a, *b); });
}

CCustomLayout* FindCustomLayout(const CustomLayoutList& list, const QString& nameGuid)
{
    for (const auto& l : list)
        if (l->Name_GUID == nameGuid)
            return l.get();
    return nullptr;
}
