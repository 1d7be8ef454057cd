/*
 * Decides from plain values which event types pass a mask, which text names a type, how an NVR's
 * zone shifts its clock, and how many rows a list gives up. Nothing here keeps state between
 * calls, so no order of calls is needed. The two zone functions share one range check: a record it
 * refuses gives a shift of 0 and an empty zone text.
 */
#include "events/EventPanelRules.h"

#include "platform/ui/StringTable.h"

#include <QDateTime>

#include <cstdint>
#include <optional>

namespace vyra {

namespace {

bool InRange(int type, int low, int high)
{
    return type >= low && type <= high;
}

} // namespace

bool IsEventTypeShown(int mask, int type)
{
    // The mask is compared as a whole, not tested for bit 1: mask 3 lets types 13, 28 and 29
    // through but refuses 27.
    if (mask == kEventAll)
        return true;
    if ((mask & kEventMotion) && (type == 13 || type == 28 || type == 29))
        return true;
    if ((mask & kEventNvrDI) && InRange(type, 30, 37))
        return true;
    if ((mask & kEventCameraDI) && (type == 16 || InRange(type, 39, 41)))
        return true;
    if ((mask & kEventIVA) && type == 27)
        return true;
    if ((mask & kEventEdgeRecording) && type == 15)
        return true;
    if ((mask & kEventSystem) && (InRange(type, 8, 10) || InRange(type, 24, 26)))
        return true;
    return false;
}

QString GetEventTypeText(int type, const QString& arg)
{
    // Types without a case of their own keep 411, so type 13 and an unknown type read alike.
    int id = 411;
    switch (type) {
    case 4:
        id = 412;
        break;
    case 5:
        id = 413;
        break;
    case 6:
        id = 414;
        break;
    case 8:
        id = 415;
        break;
    case 15:
        id = 416;
        break;
    case 17:
        id = 417;
        break;
    case 18:
        id = 418;
        break;
    case 27:
        id = 420;
        break;
    default:
        if (type == 16 || InRange(type, 30, 37) || InRange(type, 39, 41))
            id = 419;
        break;
    }
    return ReplaceNameMark(StringTable::Load(id), arg);
}

namespace {

// The NVR's offset from UTC in minutes for the event's zone mode; none for an unknown mode or a
// sum no time zone has (the values come from the NVR's bytes: beyond a day they are not a zone).
std::optional<int> ZoneMinutes(const NVR_EVENT_INFO& event)
{
    int64_t minutes = 0;
    switch (event.TZID) {
    case 0:
        minutes = event.Bias;
        break;
    case 1:
        // Added in 64 bits, so that extreme values reach the range check below instead of
        // overflowing first.
        minutes = int64_t(event.Bias) + event.StandardBias;
        break;
    case 2:
        minutes = int64_t(event.Bias) + event.DaylightBias;
        break;
    default:
        return std::nullopt;
    }
    if (minutes < -24 * 60 || minutes > 24 * 60)
        return std::nullopt;
    return int(minutes);
}

} // namespace

int EventZoneShiftSeconds(const NVR_EVENT_INFO& event)
{
    return ZoneMinutes(event).value_or(0) * 60;
}

QString EventZoneText(const NVR_EVENT_INFO& event)
{
    if (!ZoneMinutes(event))
        return QString();
    const int seconds = EventZoneShiftSeconds(event);
    const int magnitude = seconds < 0 ? -seconds : seconds;
    // The sign is turned, because the shift is what must be added to local time to reach UTC:
    // -7200 gives "+02:00", 19800 gives "-05:30", and 0 gives "-00:00".
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('+') : QLatin1Char('-'))
        .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
        .arg((magnitude % 3600) / 60, 2, 10, QLatin1Char('0'));
}

std::optional<QString> ShownNvrTime(const QString& timeText, int shiftSeconds)
{
    const auto fields = ParseNvrTimeText(timeText);
    if (!fields)
        return std::nullopt;
    // With a shift of -7200, 12:00:00 UTC is shown as 14:00:00.
    return QDateTime::fromSecsSinceEpoch(fields->Utc() - shiftSeconds, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ReplaceNameMark(const QString& description, const QString& name)
{
    QString out = description;
    out.replace(QStringLiteral("%1"), name);
    return out;
}

int RowsToDeleteForLimit(int rows, int limit)
{
    if (limit < 1)
        limit = 1;
    // With a limit of 100, 99 rows give 0, 100 give 1 and 120 give 21, which leaves 99 and room
    // for the new one.
    return rows >= limit ? rows - limit + 1 : 0;
}

int ClampRowLimitText(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // A number too long for 64 bits fails to parse and gives 100, while 70000 parses and gives
    // 65535.
    if (!ok || value < 100)
        return 100;
    return value >= 65535 ? 65535 : int(value);
}

} // namespace vyra
