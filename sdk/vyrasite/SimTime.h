#pragma once

// Calendar arithmetic on seconds since 1970 (UTC), without the C library's time zone.

#include <cstdint>
#include <string>

namespace vyrasim {

struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

int64_t DaysFromCivil(int y, int m, int d);
CivilTime ToCivil(int64_t seconds);
int64_t FromCivil(const CivilTime& t);
int DaysInMonth(int year, int month);
// "HH:MM:SS" (or "HH:MM") -> seconds of the day; "24:00:00" gives 86400.
int64_t ParseClock(const std::string& text);
// "YYYY-MM-DD HH:MM:SS" (or with a "T") -> seconds since 1970; 0 when malformed.
int64_t ParseDateTime(const std::string& text);
std::string FormatDateTime(int64_t seconds); // "YYYY/MM/DD HH:MM:SS"

} // namespace vyrasim
