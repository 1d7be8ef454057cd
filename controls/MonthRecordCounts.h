#pragma once
// The recorded-day table the calendars draw their bars from: 32 entries of (normal count,
// event count) indexed by day of month 1..31 (entry 0 unused).
//
// One process-wide table (Shared()) is what the time search fills from the record store's
// month list and the picker reads; the calendars may be given another. UI thread only.

#include <array>

struct MonthDayCount {
    int normal = 0;
    int event = 0;
};

class MonthRecordCounts {
public:
    static constexpr int kMaxDays = 31;

    static MonthRecordCounts& Shared();

    void Clear();
    // Day 1..31; other days read as (0, 0) and are not stored.
    MonthDayCount At(int day) const;
    void Set(int day, int normal, int event);

private:
    std::array<MonthDayCount, 32> m_days {};
};
