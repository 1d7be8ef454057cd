#pragma once

#include <QString>

// One binding of a camera or NVR channel to a display cell of a video-wall monitor layout or of
// a live-view sequence layout. Kept by value in the camera's list of bindings.
struct CMonitorCellInfo {
    QString MonitorGUID;
    int CellID = -1;
    bool Marked = false;
    bool IsSeq = false;
    QString SeqGUID;
};
