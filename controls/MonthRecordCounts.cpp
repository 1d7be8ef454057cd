#include "controls/MonthRecordCounts.h"

#include <algorithm>

MonthRecordCounts& MonthRecordCounts::Shared()
{
    static MonthRecordCounts table;
    return table;
}

void MonthRecordCounts::Clear()
{
    m_days.fill(MonthDayCount {});
}

MonthDayCount MonthRecordCounts::At(int day) const
{
    return day >= 1 && day <= kMaxDays ? m_days[size_t(day)] : MonthDayCount {};
}

void MonthRecordCounts::Set(int day, int normal, int event)
{
    if (day >= 1 && day <= kMaxDays)
        m_days[size_t(day)] = MonthDayCount { std::max(0, normal), std::max(0, event) };
}
