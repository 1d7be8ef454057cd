#pragma once

// The record every item of the video-wall tree carries, except the root: which server,
// monitor, sequence group, camera or layout the item stands for.

#include <QString>

struct CMatrixItemInfo {
    enum Kind : int { Server = 0, Monitor = 1, Group = 2, Camera = 3, Layout = 4 };

    QString serverId;
    QString serverName;
    QString monitorId;
    QString monitorGuid;
    QString monitorName;
    int kind = Server;
    // Sequence group or layout: its GUID and name; groupKind 1 group, 2 layout, -1 unset.
    QString groupId;
    QString groupName;
    int groupKind = -1;
    // Camera: the wall entry's ID and name, the cell and key of its first binding.
    QString deviceKey;
    QString deviceName;
    int deviceIndex = -1;
    QString deviceText;
};
