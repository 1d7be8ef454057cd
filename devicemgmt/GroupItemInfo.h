#pragma once

// The item data of the group-management items of the device tree (a sequence group or one of
// its layouts); the group root carries none. Plain data, owned by its tree item.

#include <QString>

class CGroupItemInfo {
public:
    enum Kind { KindNone = -1, KindGroup = 1, KindLayout = 2 };
    // The group's GUID for a group item, the layout's GUID for a layout item.
    QString m_strID;
    QString m_strName;
    int m_nKind = KindNone;
    bool m_bFlag = true;
    bool m_bSpare = false;
};
