// The record-answer reader on arbitrary bytes: a refused answer leaves the store as it was, an
// accepted one keeps every list within its bounds and every record file in a site list 1..64.
#include "playback/timesearch/RecordStore.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRecordStore& store = CRecordStore::Shared();
    store.Reset();
    store.NvrBias = 7;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<std::pair<int, int>> month;
    QString error;
    if (!store.ParseRecordXml(bytes, &month, &error)) {
        if (error.isEmpty() || !store.TimeRecords.empty() || !store.RecordPaths.empty()
            || store.NvrBias != 7 || !month.empty())
            std::abort();
        return 0;
    }
    if (store.TimeRecords.size() > recordxml::kMaxSpans
        || store.RecordPaths.size() > recordxml::kMaxPaths
        || store.SiteNumbers.size() != store.SiteNames.size() || store.SiteNumbers.size() > 256)
        std::abort();
    for (const TIME_RECORD& r : store.TimeRecords) {
        if (r.SiteNumber() < 0 || r.SiteNumber() > 255)
            std::abort();
    }
    for (int site = 1; site <= recordxml::kSiteLists; ++site) {
        for (const REC_FILE_INFO& f : store.RecordFiles[size_t(site - 1)]) {
            if (f.site != site)
                std::abort();
        }
    }
    return 0;
}
