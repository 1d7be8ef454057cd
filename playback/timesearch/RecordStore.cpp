/*
 * Collects parsed record answers in one shared object and derives time offsets and site texts from
 * them. An answer is first parsed into a local value, then checked against what is already stored,
 * and only then moved in. Day lists are replaced by each accepted answer, while device lists grow,
 * so they have to be cleared when the playback device changes.
 */
#include "playback/timesearch/RecordStore.h"

CRecordStore& CRecordStore::Shared()
{
    static CRecordStore store;
    return store;
}

bool CRecordStore::ParseRecordXml(
    const QByteArray& utf8, std::vector<std::pair<int, int>>* monthList, QString* error)
{
    RecordAnswer answer;
    // An emptied span list lends its room to the answer (it is replaced in any case).
    if (TimeRecords.empty())
        answer.spans = std::move(TimeRecords);
    // The leading :: picks the free function; the bare name would find this member.
    if (!::ParseRecordXml(utf8, &answer, error))
        return false;
    // Whole lists are checked before anything changes, so a refused answer cannot leave half
    // an update behind: the bounds of the added lists hold against what the store already has.
    if (RecordPaths.size() + answer.paths.size() > recordxml::kMaxPaths) {
        if (error)
            *error = QStringLiteral("too many record paths");
        return false;
    }
    std::array<size_t, recordxml::kSiteLists> added {};
    // The parser keeps only sites 1 to 64, so the index stays within 0 to 63.
    for (const REC_FILE_INFO& f : answer.files)
        ++added[size_t(f.site - 1)];
    for (size_t i = 0; i < added.size(); ++i) {
        // With 9990 files stored, 10 more still fit and 11 are refused.
        if (RecordFiles[i].size() + added[i] > recordxml::kMaxPaths) {
            if (error)
                *error = QStringLiteral("too many record files of site %1").arg(i + 1);
            return false;
        }
    }

    if (answer.hasTimeZone) {
        NvrBias = answer.timeZone.bias;
        NvrTimeZoneMode = answer.timeZone.mode;
        NvrStandardBias = answer.timeZone.standardBias;
        NvrDaylightBias = answer.timeZone.daylightBias;
    }
    TimeRecords = std::move(answer.spans);
    SiteNumbers = std::move(answer.siteNumbers);
    SiteNames = std::move(answer.siteNames);
    for (auto& [name, text] : answer.siteIds)
        m_SiteNameIDmap.emplace(name, text); // an existing name keeps its first text
    for (REC_FILE_INFO& f : answer.files)
        RecordFiles[size_t(f.site - 1)].push_back(std::move(f));
    for (QString& p : answer.paths)
        RecordPaths.push_back(std::move(p));
    // Written only on success; a refused answer leaves the caller's list alone.
    if (monthList)
        *monthList = std::move(answer.monthList);
    return true;
}

void CRecordStore::ClearRecordLists()
{
    TimeRecords.clear();
    SiteNumbers.clear();
    SiteNames.clear();
}

void CRecordStore::ClearDeviceLists()
{
    m_SiteNameIDmap.clear();
    for (auto& list : RecordFiles)
        list.clear();
    RecordPaths.clear();
}

// The time zone is zeroed only here; both clearing methods keep it.
void CRecordStore::Reset()
{
    ClearRecordLists();
    ClearDeviceLists();
    NvrBias = 0;
    NvrTimeZoneMode = 0;
    NvrStandardBias = 0;
    NvrDaylightBias = 0;
}

// Biases are minutes: bias -60 and daylight bias -60 in mode 2 give -120 * 60 = -7200 seconds.
// Widening to 64 bits before adding keeps extreme parsed values from overflowing.
int64_t CRecordStore::RequestOffset() const
{
    switch (NvrTimeZoneMode.load()) {
    case 0:
        return int64_t(NvrBias.load()) * 60;
    case 1:
        return (int64_t(NvrBias.load()) + NvrStandardBias.load()) * 60;
    case 2:
        return (int64_t(NvrBias.load()) + NvrDaylightBias.load()) * 60;
    default:
        return 0;
    }
}

// Differs from RequestOffset outside modes 0 to 2: mode 5 with bias -60 gives -3600 here and 0
// there.
int64_t CRecordStore::BarOffset() const
{
    switch (NvrTimeZoneMode.load()) {
    case 1:
        return (int64_t(NvrBias.load()) + NvrStandardBias.load()) * 60;
    case 2:
        return (int64_t(NvrBias.load()) + NvrDaylightBias.load()) * 60;
    default:
        return int64_t(NvrBias.load()) * 60;
    }
}

QString CRecordStore::SiteTextOf(const QString& siteName) const
{
    const auto it = m_SiteNameIDmap.find(siteName);
    return it == m_SiteNameIDmap.end() ? QString() : it->second;
}
