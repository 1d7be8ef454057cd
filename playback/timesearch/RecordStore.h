#pragma once
// The process-wide record store: what the last record answers said about the playback NVR (its
// time zone, the day's spans and sites, the site texts by name, the record files and folders).
// The time search fills it; the time bars, the export and the picker read it.
//
// UI thread, except the time-zone values, which the instant-playback thread may read.

#include "playback/timesearch/RecordXml.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

class CRecordStore {
public:
    static CRecordStore& Shared();

    // Reads one answer into the store: spans, site lists and the month list are replaced,
    // site texts, files and folders are added to, the time zone is replaced when the answer
    // names one. A refused answer leaves everything as it was (false, reason in error).
    bool ParseRecordXml(const QByteArray& utf8, std::vector<std::pair<int, int>>* monthList,
        QString* error = nullptr);

    // Empties TimeRecords, SiteNumbers and SiteNames.
    void ClearRecordLists();
    // Forgets what belonged to the previous playback device: the site texts, the record files
    // and the record folders.
    void ClearDeviceLists();
    // The whole store back to its initial state (tests).
    void Reset();

    // Seconds to add to the NVR's wall-clock time (counted as UTC) to get UTC, as playback
    // requests use it: Bias, +StandardBias in mode 1, +DaylightBias in mode 2, 0 in any
    // other mode.
    int64_t RequestOffset() const;
    // The time bars' offset: as above, except that any mode other than 1 and 2 takes Bias.
    int64_t BarOffset() const;
    // The site text of a site name; empty when the name was never listed.
    QString SiteTextOf(const QString& siteName) const;

    std::atomic<int> NvrBias { 0 };
    std::atomic<int> NvrTimeZoneMode { 0 };
    std::atomic<int> NvrStandardBias { 0 };
    std::atomic<int> NvrDaylightBias { 0 };
    std::vector<TIME_RECORD> TimeRecords;
    std::vector<int> SiteNumbers;
    std::vector<QString> SiteNames;
    std::map<QString, QString> m_SiteNameIDmap;
    std::array<std::vector<REC_FILE_INFO>, recordxml::kSiteLists> RecordFiles;
    std::vector<QString> RecordPaths;
};
