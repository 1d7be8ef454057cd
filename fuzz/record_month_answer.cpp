// The reader of the recorder's month answer on arbitrary bytes: never more than 31 days, never
// a negative count, and the table filled from it stays within its 31 days.
#include "controls/MonthRecordCounts.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<MonthDayCount> list;
    QString error;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!MonthRecordCounts::ParseMonthAnswer(bytes, &list, &error)) {
        if (error.isEmpty() || !list.empty())
            std::abort();
        return 0;
    }
    if (list.size() > 31)
        std::abort();
    MonthRecordCounts table;
    table.Fill(list);
    for (int day = 0; day <= 33; ++day) {
        const MonthDayCount c = table.At(day);
        if (c.normal < 0 || c.event < 0 || ((day < 1 || day > 31) && (c.normal || c.event)))
            std::abort();
    }
    return 0;
}
