#pragma once
// The rules of the event lists that hold no window: which event types a mask lets through,
// the type texts, the time-zone shift and text of an NVR event record, the NVR time a row
// shows, the description text and the row-limit arithmetic. Plain functions, any thread.

#include "devices/Device.h"
#include "playback/InstantPlaybackRequest.h"

#include <QString>

#include <optional>

namespace vyra {

// The event-type mask bits of the advanced event lists (1 stands alone for every type).
enum EventTypeBit {
    kEventAll = 1,
    kEventMotion = 2,
    kEventNvrDI = 4,
    kEventCameraDI = 8,
    kEventIVA = 16,
    kEventEdgeRecording = 32,
    kEventSystem = 64,
};

// True when the mask equals 1 or the type belongs to a category whose bit the mask holds.
bool IsEventTypeShown(int mask, int type);
// The list text of an event type; "%1" is replaced by arg as plain text.
QString GetEventTypeText(int type, const QString& arg = QString());

// The record's time-zone shift in seconds: Bias (TZID 0), Bias + StandardBias (1) or
// Bias + DaylightBias (2), times 60. Any other TZID: 0.
int EventZoneShiftSeconds(const NVR_EVENT_INFO& event);
// "+hh:mm" for a negative shift, "-hh:mm" for zero or a positive one; "" for a TZID other
// than 0 to 2.
QString EventZoneText(const NVR_EVENT_INFO& event);

// The NVR's time shown in a row: the TIME fields (the NVR's UTC clock, read by
// ParseNvrTimeText) minus the zone shift, as "yyyy-MM-dd hh:mm:ss", computed without the PC's
// zone. Nothing when the text is refused.
std::optional<QString> ShownNvrTime(const QString& timeText, int shiftSeconds);

// The description with every "%1" replaced by name, literally (no formatter sees the text).
QString ReplaceNameMark(const QString& description, const QString& name);

// The number of bottom rows to delete before a new row goes on top of n rows with the row
// limit L: while n >= L a row goes, so the list ends with L rows (at least 1).
int RowsToDeleteForLimit(int rows, int limit);
// A typed row limit: 100 to 65535; empty or unreadable text is 100.
int ClampRowLimitText(const QString& text);

} // namespace vyra
