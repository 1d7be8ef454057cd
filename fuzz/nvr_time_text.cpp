// Event time texts as NVRs report them: any bytes read as UTF-8. A text that parses gives
// fields in range, a stretch of the asked length around its time, and the same fields when the
// separators are replaced.
#include "playback/InstantPlaybackRequest.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int period = data[0];
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const auto f = ParseNvrTimeText(text);
    const auto stretch = InstantPlaybackStretchOf(text, period);
    if (f.has_value() != stretch.has_value())
        std::abort();
    if (!f)
        return 0;
    if (f->month < 1 || f->month > 12 || f->day < 1 || f->day > 31 || f->hour > 23 || f->minute > 59
        || f->second > 59)
        std::abort();
    if (stretch->end - stretch->start != (period / 2) * 2
        || stretch->start + period / 2 != f->Utc())
        std::abort();
    QString other = text;
    for (int i : { 4, 7, 10, 13, 16 })
        other[i] = QLatin1Char('x');
    const auto g = ParseNvrTimeText(other);
    if (!g || !(*g == *f))
        std::abort();
    return 0;
}
