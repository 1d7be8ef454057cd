/*
 * Converts between calendar dates and seconds since 1970 with integer arithmetic on 400-year eras
 * of 146097 days. Parsing checks the fields and then goes through FromCivil, while formatting goes
 * through ToCivil. No step applies a time zone.
 */
#include "sdk/vyrasite/SimTime.h"

#include <cstdio>

namespace vyrasim {

int64_t DaysFromCivil(int y, int m, int d)
{
    // Years are counted from March, so the leap day falls at the end and January and February
    // belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 has era 4 and day 135080 in it: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

CivilTime ToCivil(int64_t seconds)
{
    // Rounds down before 1970 as well: second -1 is day -1 with 86399 left, 23:59:59.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t rest = seconds - days * 86400;
    CivilTime t;
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    t.day = int(doy - (153 * mp + 2) / 5 + 1);
    t.month = int(mp < 10 ? mp + 3 : mp - 9);
    t.year = int(y + (t.month <= 2));
    t.hour = int(rest / 3600);
    t.minute = int(rest / 60 % 60);
    t.second = int(rest % 60);
    return t;
}

int64_t FromCivil(const CivilTime& t)
{
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

int64_t ParseClock(const std::string& text)
{
    int h = 0, m = 0, s = 0;
    // Two fields are enough, so the seconds may be missing.
    if (std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s) < 2)
        return 0;
    if (h < 0 || h > 24 || m < 0 || m > 59 || s < 0 || s > 59)
        return 0;
    int64_t v = h * 3600 + m * 60 + s;
    // Hour 24 passes the check above, so "24:30" is cut to 86400.
    return v > 86400 ? 86400 : v;
}

int64_t ParseDateTime(const std::string& text)
{
    CivilTime t;
    char sep = 0;
    // sep takes any single character, a space or a "T" alike.
    if (std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d", &t.year, &t.month, &t.day, &sep, &t.hour,
            &t.minute, &t.second)
        != 7)
        return 0;
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month)
        || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0
        || t.second > 59)
        return 0;
    return FromCivil(t);
}

std::string FormatDateTime(int64_t seconds)
{
    CivilTime t = ToCivil(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
        t.minute, t.second);
    return buf;
}

} // namespace vyrasim
