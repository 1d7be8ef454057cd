/*
 * Turns an NVR's time text and a period into the start and end seconds of a stretch. The text is
 * parsed and range-checked first, so Utc here only sees a real calendar date.
 */
#include "playback/InstantPlaybackRequest.h"

#include <QDate>

namespace {

// A field of n decimal digits at pos; -1 when any character is not a digit.
int Field(QStringView text, int pos, int n)
{
    int v = 0;
    for (int i = pos; i < pos + n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

} // namespace

int64_t NvrTimeFields::Utc() const
{
    // Whole days come from the calendar, leap years included: 1970/01/02 00:00:10 gives 1 * 86400
    // + 10 = 86410.
    const int64_t days = QDate(1970, 1, 1).daysTo(QDate(year, month, day));
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<NvrTimeFields> ParseNvrTimeText(QStringView text)
{
    // Field does not check bounds, and the seconds end at index 18.
    if (text.size() < 19)
        return std::nullopt;
    NvrTimeFields f;
    f.year = Field(text, 0, 4);
    f.month = Field(text, 5, 2);
    f.day = Field(text, 8, 2);
    f.hour = Field(text, 11, 2);
    f.minute = Field(text, 14, 2);
    f.second = Field(text, 17, 2);
    // These tests also catch the -1 that Field returns for a non-digit.
    if (f.year < 1970 || f.month < 1 || f.day < 1 || f.hour < 0 || f.hour > 23 || f.minute < 0
        || f.minute > 59 || f.second < 0 || f.second > 59)
        return std::nullopt;
    if (!QDate::isValid(f.year, f.month, f.day))
        return std::nullopt;
    return f;
}

std::optional<InstantPlaybackStretch> InstantPlaybackStretchOf(
    const QString& timeText, int periodSeconds)
{
    const auto fields = ParseNvrTimeText(timeText);
    if (!fields || periodSeconds < 0)
        return std::nullopt;
    const int64_t t = fields->Utc();
    // Integer division: a period of 7 gives 3 each way, 6 seconds in all.
    const int64_t half = periodSeconds / 2;
    return InstantPlaybackStretch { t - half, t + half,
        periodSeconds == 6 ? QStringLiteral("2") : QStringLiteral("0") };
}
