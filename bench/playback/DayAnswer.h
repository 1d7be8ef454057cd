#pragma once
// A day's record answer of a 64-camera NVR: 96 spans of ten minutes per site (6,144 spans,
// about 740 KB), as the engine sends it.

#include <QByteArray>

#include <cstdint>

namespace benchfixture {

inline constexpr int64_t kDay = 19723 * 86400LL;

inline QByteArray DayAnswer()
{
    QByteArray xml = "<ANSWER><TIMEZONE Bias='-480' TZID='0'/><REC>";
    for (int site = 1; site <= 64; ++site) {
        for (int i = 0; i < 96; ++i) { // every 15 minutes
            const int64_t start = kDay + i * 900;
            xml += "<PBTIMEINFO StartTime='" + QByteArray::number(start) + "' EndTime='"
                + QByteArray::number(start + 600) + "' type='" + QByteArray::number(i % 2)
                + "' site='" + QByteArray::number(site) + "' SiteName='Camera "
                + QByteArray::number(site) + "' MAC='00:0F:7C:00:00:" + QByteArray::number(site, 16)
                + "'/>";
        }
    }
    return xml + "</REC></ANSWER>";
}

} // namespace benchfixture
