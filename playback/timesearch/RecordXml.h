#pragma once
// The engine's record-information answer (UTF-8 XML) read into plain lists: the NVR's time
// zone, the recorded spans of a day, the day counts of a month, and the record files and
// folders of a playback or an export. One reader serves the time search's record store and the
// playback control of QXM-Playback.
//
// The answer is outside input: it is bounded (size, nesting, counts, attribute lengths) and
// refused as a whole when a bound is passed, so a caller's store stays as it was. Any thread.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// One recorded span.
struct TIME_RECORD {
    int64_t start = 0; // seconds since 1970, UTC
    int64_t end = 0;
    int type = 1;
    QString text1;
    uint32_t flags = 0; // site number in bits 8..15
    QString text2;
    int value = 0;
    QString siteName;
    QString mac;
    int extra1 = 0;
    int extra2 = 0;

    int SiteNumber() const { return int((flags >> 8) & 0xFF); }
    void SetSiteNumber(int site) { flags = (flags & ~0xFF00u) | (uint32_t(site & 0xFF) << 8); }
};

// One record file of a playback or an export.
struct REC_FILE_INFO {
    QString path;
    int64_t start = 0;
    int64_t end = 0;
    int site = 0;
    QString mac;
    QString siteName;
    QString channel;
    QString fileLength;
};

struct RecordTimeZone {
    int bias = 0; // minutes, Windows sign convention (UTC = local + bias)
    int mode = 0; // 0 no daylight saving, 1 standard time, 2 daylight time
    int standardBias = 0;
    int daylightBias = 0;
};

// What one answer holds, in document order.
struct RecordAnswer {
    bool hasTimeZone = false;
    RecordTimeZone timeZone;
    std::vector<TIME_RECORD> spans;
    std::vector<int> siteNumbers; // distinct, in order of first appearance
    std::vector<QString> siteNames; // parallel to siteNumbers
    // (site name, site text) of the PBTIMEINFO spans; the first text of a name wins.
    std::vector<std::pair<QString, QString>> siteIds;
    std::vector<std::pair<int, int>> monthList; // (normal, event) per DaysOfMonth, day n = n-1
    std::vector<REC_FILE_INFO> files; // sites 1..64 only
    std::vector<QString> paths; // folder entries
};

namespace recordxml {

inline constexpr qsizetype kMaxAnswerBytes = 32 * 1024 * 1024;
inline constexpr int kMaxDepth = 16;
inline constexpr size_t kMaxSpans = 200000;
inline constexpr size_t kMaxPaths = 10000; // also record files per site
inline constexpr size_t kMaxAttributeBytes = 1024;
inline constexpr int kSiteLists = 64;

// Lenient numbers: leading white space, a sign, digits up to the first other character; no
// digits give 0; values beyond the type saturate ("12abc" is 12).
int64_t LenientInt64(const char* text);
int LenientInt(const char* text);

} // namespace recordxml

// Reads one answer. The root (any name) must have a child named exactly "REC"; the root's
// children whose names contain "REC" (any case) are read as record lists, those containing
// "TIMEZONE" as the time zone. False, with the reason in error, for text that is not XML, has
// no "REC" child, or passes a bound; out is then left empty. The room of out's span list is
// reused.
bool ParseRecordXml(const QByteArray& utf8, RecordAnswer* out, QString* error = nullptr);
