#pragma once

#include <QString>

namespace vyra {

// Whom the map store tells about the cameras and pictures that go with a deleted map: the main
// frame in the program (its map tree pane, the device tree's on-map mark, the picture file), a
// recording fake in tests. UI thread only.
class IEMapReports {
public:
    virtual ~IEMapReports() = default;
    // The store deletes maps only while the program has its main window.
    virtual bool HasMainWindow() const = 0;
    // A camera's item leaves the map tree pane.
    virtual void RemoveEmapCamera(const QString& siteID) = 0;
    // The device tree marks (or clears) the camera as placed on a map.
    virtual void SetDeviceOnMapState(const QString& siteKey, bool placed) = 0;
    // The picture of a deleted map: removed when it is a copy inside the "EMap" folder.
    virtual void DeleteEmapPicture(const QString& picturePath) = 0;
};

} // namespace vyra
