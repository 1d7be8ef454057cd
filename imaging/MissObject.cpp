/*
 * Keeps detectors in a list keyed by site index and camera, and converts their settings to and
 * from a text file with one tag per line. Adding, lookup by key, saving and loading all work on
 * group 0. Saving asks each detector for a copy of its settings and writes a site line followed by
 * its region lines; loading empties the group and builds new detectors from those lines. The group
 * owns the detectors, while a plain pointer remembers the one loaded last, so it must be cleared
 * before that detector is destroyed.
 */
#include "imaging/MissObject.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using NIQ_MEM2::CMissingObject;
using NIQ_MEM2::MissRegionRect;
using NIQ_MEM2::MissSiteSetting;

namespace {

const QString kRootEnd = QStringLiteral("</VYRA_MISS_OBJ_SETTING>");

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int32_t ToInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// |width × height|, saturated: stored edges may lie anywhere in the 32-bit range.
int32_t RegionArea(const MissRegionRect& r)
{
    // Widening before the subtraction keeps extreme edges from overflowing, and capping each side
    // at INT32_MAX keeps the product within 64 bits.
    const int64_t w = std::min<int64_t>(std::llabs(int64_t { r.right } - r.left), INT32_MAX);
    const int64_t h = std::min<int64_t>(std::llabs(int64_t { r.bottom } - r.top), INT32_MAX);
    return ToInt32(w * h);
}

// The leading space lets attributes be joined directly after a tag name or after each other.
QString Attr(const char* name, long long value)
{
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name)).arg(value);
}

} // namespace

CMissObject::CMissObject(const QString& folder)
    : m_folder(folder)
{
    m_groups.emplace_back();
}

CMissObject::~CMissObject() = default;

// The folder is resolved on every call, so a change through SetFolder takes effect at the next
// Save or Load.
QString CMissObject::FilePath() const
{
    QString folder = m_folder;
    if (folder.isEmpty())
        folder = vyra::Paths::DocumentsFolder();
    return QDir(folder).filePath(FileName());
}

const CMissObject::Group* CMissObject::GetGroup(int group) const
{
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        return nullptr;
    return &m_groups[group];
}

// Takes a position in group 0, not a site index. The group keeps ownership, so the pointer is
// valid only until that detector is replaced or removed.
CMissingObject* CMissObject::GetSite(int position) const
{
    if (m_groups.empty() || position < 0 || position >= static_cast<int>(m_groups[0].size()))
        return nullptr;
    return m_groups[0][position].get();
}

bool CMissObject::AddSite(std::unique_ptr<CMissingObject> detector)
{
    if (!detector)
        return false;
    if (m_groups.empty())
        m_groups.emplace_back();
    const int at = FindSite(detector->GetSiteIndex(), detector->GetCamera());
    if (at >= 0) {
        // The assignment below destroys the old detector, so a pointer to it has to go first.
        if (m_last == m_groups[0][at].get())
            m_last = nullptr;
        m_groups[0][at] = std::move(detector);
    } else {
        m_groups[0].push_back(std::move(detector));
    }
    return true;
}

int CMissObject::FindSite(int siteIndex, int camera) const
{
    return FindSiteInGroup(0, siteIndex, camera);
}

// Returns the first match, or -1 for an unknown group or key. Loading appends without looking for
// duplicates, so of two entries with the same key only the earlier one is found here.
int CMissObject::FindSiteInGroup(int group, int siteIndex, int camera) const
{
    const Group* g = GetGroup(group);
    if (!g)
        return -1;
    for (size_t i = 0; i < g->size(); ++i)
        if ((*g)[i]->GetSiteIndex() == siteIndex && (*g)[i]->GetCamera() == camera)
            return static_cast<int>(i);
    return -1;
}

// A site that isn't in the list counts as disabled.
bool CMissObject::IsSiteEnabled(int siteIndex, int camera) const
{
    const int at = FindSite(siteIndex, camera);
    return at >= 0 && m_groups[0][at]->GetEnable();
}

// Removes the site's detectors for every camera in the group and moves higher site indexes down by
// one to close the gap. Removing site 2 from 1, 2, 2, 3 leaves 1, 2. An unknown group changes
// nothing and still returns true.
bool CMissObject::RemoveSite(int group, int siteIndex)
{
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        return true;
    Group& g = m_groups[group];
    const int16_t site = static_cast<int16_t>(siteIndex);
    std::vector<size_t> positions;
    for (size_t i = 0; i < g.size(); ++i) {
        const int16_t own = static_cast<int16_t>(g[i]->GetSiteIndex());
        if (own == site)
            positions.push_back(i);
        else if (own > site)
            g[i]->SetSiteIndex(g[i]->GetSiteIndex() - 1);
    }
    // Erasing from the back keeps the positions still to be erased correct.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        if (m_last == g[*it].get())
            m_last = nullptr;
        g.erase(g.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    return true;
}

void CMissObject::ClearGroup(int group)
{
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        return;
    for (const auto& d : m_groups[group])
        if (d.get() == m_last)
            m_last = nullptr;
    m_groups[group].clear();
}

void CMissObject::ClearAll()
{
    ClearGroup(0);
}

// Walks the keys instead of the list, so the file is ordered by site and then camera whatever
// order the detectors were added in. Sites outside 0 to 255 and cameras outside 0 to 15 are not
// written.
bool CMissObject::Save() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    text += QStringLiteral("<VYRA_MISS_OBJ_SETTING>") + crlf;
    text += QStringLiteral("<NODE dis=\"Groups\"") + Attr("startidx", 0) + QStringLiteral(" >")
        + crlf;
    text += QStringLiteral("\t<GROUP") + Attr("idx", 0) + QStringLiteral(" >") + crlf;
    for (int site = 0; site <= 255; ++site) {
        for (int cam = 0; cam <= 15; ++cam) {
            const int at = FindSite(site, cam);
            if (at < 0)
                continue;
            const MissSiteSetting s = m_groups[0][at]->GetSiteSetting();
            const float product = s.sensitivity * 100.0f;
            // The file stores the complement in percent: a sensitivity of 0.25 is written as 75,
            // and LoadText turns 75 back into 0.25.
            const long long sen = 100 - static_cast<long long>(std::floor(product));
            text += QStringLiteral("\t\t<Site") + Attr("idx", s.siteIndex) + Attr("cam", s.camera)
                + Attr("sen", sen) + Attr("timeinterval", s.timeInterval)
                + Attr("regioncnt", static_cast<long long>(s.regions.size()))
                + Attr("enable", s.enable ? 1 : 0) + QStringLiteral(" >") + crlf;
            // The loader numbers regions by the order of these lines and doesn't read their idx,
            // so the order must be kept.
            for (size_t k = 0; k < s.regions.size(); ++k) {
                const MissRegionRect& r = s.regions[k];
                text += QStringLiteral("\t\t\t<REGION") + Attr("idx", static_cast<long long>(k))
                    + Attr("left", r.left) + Attr("top", r.top) + Attr("right", r.right)
                    + Attr("bottom", r.bottom) + Attr("areano", r.areaNumber) + Attr("timecnt", 0)
                    + QStringLiteral(" >") + crlf;
            }
        }
    }
    text += QStringLiteral("\t</GROUP>") + crlf;
    text += QStringLiteral("</NODE>") + crlf;
    text += kRootEnd;

    const QString path = FilePath();
    // Creates the folder first, so that saving into a new one can succeed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return vyra::WriteFileAtomically(path, text.toUtf8());
}

// A file that can't be read is handled as empty text: the group ends up empty and the result is
// still true.
bool CMissObject::Load()
{
    QString text;
    if (!m_reader.ReadFile(FilePath(), text))
        text.clear();
    return LoadText(text);
}

// Reads line by line; a site line also consumes the region lines its count announces. Lines with
// no known tag are passed over.
bool CMissObject::LoadText(const QString& text)
{
    ClearAll();
    m_last = nullptr;

    // Values live through the whole read: an attribute missing from a line keeps the last one.
    int64_t startIdx = 0, group = 0, site = 0, cam = 0, sen = 0, timeInterval = 3, enable = 0;
    int64_t regionCnt = 0, left = 0, top = 0, right = 0, bottom = 0, areaNo = 0, timeCnt = 0;
    NIQ_MEM2::RegionList states;
    std::vector<bool> changed;
    std::vector<int32_t> areas;

    QString line;
    qsizetype pos = 0;
    for (;;) {
        pos = m_reader.ReadLine(text, line, pos);
        if (pos == -1 || line.contains(kRootEnd))
            break;
        if (line.contains(QLatin1String("<NODE")) && line.contains(QLatin1String("startidx=\""))) {
            m_reader.GetAttrValue(line, QStringLiteral("startidx"), startIdx);
            continue;
        }
        if (line.contains(QLatin1String("<GROUP"))) {
            m_reader.GetAttrValue(line, QStringLiteral("idx"), group);
            continue;
        }
        if (!line.contains(QLatin1String("<Site")))
            continue;
        // Without an index the site is skipped. Its region lines then match none of the tags above
        // and are skipped too.
        if (!m_reader.GetAttrValue(line, QStringLiteral("idx"), site))
            continue;
        m_reader.GetAttrValue(line, QStringLiteral("cam"), cam);
        m_reader.GetAttrValue(line, QStringLiteral("sen"), sen);
        m_reader.GetAttrValue(line, QStringLiteral("timeinterval"), timeInterval);
        m_reader.GetAttrValue(line, QStringLiteral("enable"), enable);
        m_regions.clear();
        states.clear();
        changed.clear();
        areas.clear();
        if (m_reader.GetAttrValue(line, QStringLiteral("regioncnt"), regionCnt)) {
            // Reset for each site so that a number from the previous site isn't carried over.
            areaNo = 0;
            // The count comes from the file, so the end of the text or the closing root tag also
            // ends the loop when fewer lines follow than announced.
            for (int64_t counter = 0; counter < regionCnt; ++counter) {
                pos = m_reader.ReadLine(text, line, pos);
                if (pos == -1 || line.contains(kRootEnd))
                    break;
                m_reader.GetAttrValue(line, QStringLiteral("left"), left);
                m_reader.GetAttrValue(line, QStringLiteral("right"), right);
                m_reader.GetAttrValue(line, QStringLiteral("top"), top);
                m_reader.GetAttrValue(line, QStringLiteral("bottom"), bottom);
                m_reader.GetAttrValue(line, QStringLiteral("areano"), areaNo);
                m_reader.GetAttrValue(line, QStringLiteral("timecnt"), timeCnt);
                // Kept as stored: the detector drops a region outside its work image when it
                // takes a background, and Save writes back what was read.
                MissRegionRect r;
                r.left = ToInt32(left);
                r.right = ToInt32(right);
                r.top = ToInt32(top);
                r.bottom = ToInt32(bottom);
                r.index = static_cast<int32_t>(counter);
                // A number of 0 falls back to the position counted from one, so the third region
                // gets 3.
                r.areaNumber = areaNo == 0 ? static_cast<int32_t>(counter + 1) : ToInt32(areaNo);
                m_regions.push_back(r);
                states.emplace_back();
                changed.push_back(false);
                areas.push_back(RegionArea(r));
            }
        }
        MissSiteSetting setting;
        setting.siteIndex = ToInt32(site);
        setting.camera = ToInt32(cam);
        setting.enable = enable != 0;
        // Clamping keeps the result between -9 and 11. A stored value above 100 becomes negative,
        // for example 120 gives -0.2, which Detect handles as a case of its own.
        setting.sensitivity
            = static_cast<float>(100 - std::clamp<int64_t>(sen, -1000, 1000)) / 100.0f;
        setting.timeInterval = ToInt32(timeInterval);
        // Copied, not moved, because the member list is reused for the next site.
        setting.regions = m_regions;
        setting.regionCount = static_cast<int32_t>(m_regions.size());
        setting.states = states;
        setting.areas = areas;
        setting.changed = changed;
        setting.mergeDistance = 0;
        // The store holds group 0 only (it is the only group it writes); a region list cut
        // short by the end of the file keeps the regions read so far.
        if (group != 0) {
            // The region loop may have left -1 here, which must not be passed to ReadLine as a
            // start position.
            if (pos == -1)
                break;
            continue;
        }
        auto detector = std::make_unique<CMissingObject>();
        detector->SetSiteSetting(std::move(setting));
        m_last = detector.get();
        m_groups[0].push_back(std::move(detector));
        if (pos == -1)
            break;
    }
    return true;
}
