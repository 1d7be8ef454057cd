#pragma once

// The item data of every device tree: the device key of a top-level device or child NVR (its
// ID) or of a channel (the NVR's ID, "/", the site ID), and the per-item marks the trees keep.
// Plain data; the tree item that carries it owns it.

#include <QString>

class CDeviceItemInfo {
public:
    QString m_strKey;
    QString m_strName;
    int m_nIndex = -1;
    QString m_strText;
    bool m_bBlinking = false;
    // On the device tab's e-map page: the camera is placed on a map.
    bool m_bOnMap = false;
    bool m_bTicked = true;
    bool m_bNothingTicked = false;
    int m_trailer[3] = { -1, 0, 0 };
};
