#pragma once

// What the event panel asks the frame to play back (command 32892): a camera by its device key
// and the stretch of its NVR's recording around an event time. The time text is the NVR's own
// clock as it reports events (UTC), "YYYY/MM/DD hh:mm:ss" with any separators.
//
// Plain values; any thread.

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

struct InstantPlaybackRequest {
    QString cameraKey; // the camera's full device key ("NVR id/site id")
    QString time; // event time on the NVR's clock
    int shift = 0; // seconds the shown times are moved by (display only)
    int seconds = 0; // length of the stretch to play
    int tab = -1; // the frame's ribbon tab when the operator asked; -1: the one shown then
};
Q_DECLARE_METATYPE(InstantPlaybackRequest)

// The six fields of an NVR time text.
struct NvrTimeFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Seconds since 1970-01-01 00:00 UTC of these fields read as UTC.
    int64_t Utc() const;
    bool operator==(const NvrTimeFields&) const = default;
};

// Reads the fields at characters 0-3, 5-6, 8-9, 11-12, 14-15 and 17-18 whatever stands
// between them. Refused (nullopt): shorter than 19 characters, a non-digit in a field, a year
// before 1970, or a month, day, hour, minute or second out of range (the day against its month).
std::optional<NvrTimeFields> ParseNvrTimeText(QStringView text);

// The stretch the NVR is asked for: the event time +- half the period (truncated), in the NVR's
// seconds, and the record type text ("2" for a 6-second clip, else "0").
struct InstantPlaybackStretch {
    int64_t start = 0;
    int64_t end = 0;
    QString recordType;
};
std::optional<InstantPlaybackStretch> InstantPlaybackStretchOf(
    const QString& timeText, int periodSeconds);
