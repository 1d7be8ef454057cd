#pragma once
// What the map pop-up alarm needs of a map canvas: its camera icons and its two alarm maps
// (camera key to icon index: the alarm pop-up map and the event-mark map). A canvas registers
// itself while it exists. User-interface thread only.

#include <QString>

#include <vector>

namespace vyra {

class IAlarmMapCanvas {
public:
    virtual ~IAlarmMapCanvas() = default;
    // The number of camera icons.
    virtual int GetItemCount() const = 0;
    // The camera key of the icon at index; false when there is none.
    virtual bool GetItemID(int index, QString& id) const = 0;
    // Sets the key's entry to index in the alarm pop-up map and in the event-mark map
    // (replacing another index), under the canvas's alarm lock.
    virtual void RecordAlarm(const QString& key, int index) = 0;
};

// A canvas registers itself when it is made and unregisters before it goes.
void RegisterAlarmMapCanvas(IAlarmMapCanvas* canvas);
void UnregisterAlarmMapCanvas(IAlarmMapCanvas* canvas);
// The registered canvases in registration order.
std::vector<IAlarmMapCanvas*> AlarmMapCanvases();

} // namespace vyra
