#pragma once
// The recorded-day table the calendars draw their bars from: 32 entries of (normal count,
// event count) indexed by day of month 1..31 (entry 0 unused), and the reader of the engine's
// month answer (record-information XML with one "DaysOfMonth" element per day, in order).
//
// One process-wide table (Shared()) is what the time search fills and the picker reads; the
// calendars may be given another. UI thread only, except ParseMonthAnswer (any thread).

#include <QByteArray>
#include <QString>

#include <array>
#include <utility>
#include <vector>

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
    // Day n of the table from entry n-1 of the month list; at most 31 days; counts below 0
    // become 0. Clears the table first.
    void Fill(const std::vector<MonthDayCount>& monthList);

    // Reads a month answer (UTF-8 XML) into the month list: the root must have a child named
    // exactly "REC"; every child of the root whose name contains "REC" (any case) is read, and
    // in it every "DaysOfMonth" element (and such elements nested in them), depth first, each
    // one day in order. Missing or non-numeric counts read as 0. At most 31 days are kept.
    // False (list untouched, error set) when the text is not XML or has no "REC" child.
    static bool ParseMonthAnswer(
        const QByteArray& utf8, std::vector<MonthDayCount>* monthList, QString* error = nullptr);

private:
    std::array<MonthDayCount, 32> m_days {};
};
