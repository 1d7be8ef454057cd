#pragma once
// The one queue of events between the producers (the main window's one-second timer, on the
// user-interface thread) and the event dispatch thread, its only consumer.
//
// g_eventQueueLock is held only for one append, one take or one count, never while an event is
// dispatched and never together with another lock of the engine. The helpers below take it
// themselves; code that touches g_eventQueue directly takes it too.

#include "events/EventObject.h"
#include "platform/core/CriticalSection.h"

#include <map>
#include <memory>
#include <vector>

class CDevice;

namespace vyra {

// Oldest first. Never holds a null pointer.
extern std::vector<std::unique_ptr<CEventObject>> g_eventQueue;
extern CriticalSection g_eventQueueLock;

// Appends one event (a null event is dropped). Any thread.
void QueueEvent(std::unique_ptr<CEventObject> event);
// Removes and returns the oldest event; null when the queue is empty. Any thread.
std::unique_ptr<CEventObject> TakeFrontEvent();
// The number of queued events. Any thread.
size_t QueuedEventCount();
// Deletes every queued event without dispatching it. Any thread.
void ClearEventQueue();

// One producer pass: when the queue is empty, one camera event per NVR of `copies` (kind 2,
// the NVR's ID) followed by one per channel of it in channel order (kind 1, the channel's
// device key); cameras connected directly give none. Nothing while any event is queued.
// Returns the number of events queued. UI thread (reads the copies' published channel lists).
int QueueCameraEvents(const std::map<QString, std::shared_ptr<CDevice>>& copies);

// The producer as the main window's timer runs it: the device copies of the current device
// manager; nothing without one.
int ProduceCameraEvents();

} // namespace vyra
