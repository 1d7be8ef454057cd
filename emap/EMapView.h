#pragma once

#include <QString>

namespace vyra {

// A picture-map view (the map canvas) as the document drives it. The canvas registers itself
// with the document while it exists. UI thread only.
class IEMapView {
public:
    virtual ~IEMapView() = default;
    // Timers 0, 1 and 2 of the canvas.
    virtual void KillTimers() = 0;
    virtual void StartTimers(int ms) = 0;
    // Empties the alarm pop-up map and the event-mark map.
    virtual void ClearAlarmMaps() = 0;
    // Closes every open camera pop-up (each leaves the view's list).
    virtual void CloseAllPopups() = 0;
    // Loads the store's active map: an empty canvas for "EMAP_ROOT".
    virtual void LoadActiveMap() = 0;
    virtual void SelectItem(const QString& siteID) = 0;
    // 1 when the site has no icon.
    virtual int GetItemStyle(const QString& siteID) const = 0;
    virtual void RemoveItem(const QString& siteID) = 0;
    virtual void SetItemRotate(const QString& siteID, int rotate) = 0;
    virtual void SetItemStyle(const QString& siteID, int style) = 0;
    // Invalidate, erase and update at once.
    virtual void RedrawNow() = 0;
};

} // namespace vyra
