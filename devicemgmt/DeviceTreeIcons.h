#pragma once

// The icons of the device trees (cells of bitmap 311, 32 x 32 each) and the rule that picks a
// device's icon from its state: family, lost connection, the user's rights, shown in a tile.

#include <QIcon>

namespace devtree {

enum Icon {
    kIconMollNvr = 0, // NVR of the maker's family
    kIconCamera = 1, // camera or channel of a maker's NVR
    kIconRoot = 2, // "My Vyra"
    kIconLost = 3, // connection lost (or a playback NVR not connected)
    kIconKestNvr = 4, // NVR of the second family
    kIconKestShown = 5, // second-family channel shown in a tile
    kIconKestChannel = 6, // second-family channel
    kIconGroupRoot = 7,
    kIconGroup = 8,
    kIconLayout = 9,
    kIconOnMap = 10, // camera placed on a map (e-map page)
    kIconBlink = 11,
    kIconCameraShown = 12, // camera shown in a tile
    kIconCount = 13,
};

// The icon of an NVR item: lost 3, family 4 gives 4, else 0.
int NvrIcon(bool lost, int family);

// The icon of a camera or channel. parentFamily is the family of the channel's NVR, or 0 for
// a camera without an NVR, which always shows 1 when reachable. A channel the user may not use
// never shows a "shown" icon.
int CameraIcon(bool lost, int parentFamily, bool allowed, bool shown);

// The icon cell of bitmap 311 (an empty icon past its end).
QIcon TreeIcon(int index);

} // namespace devtree
