#include "playback/timesearch/RecordXml.h"

#include "platform/core/Trace.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

namespace recordxml {

int64_t LenientInt64(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Accumulate towards the sign so that INT64_MIN is reachable; saturate on overflow.
    int64_t value = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        if (!negative) {
            if (value > (kMax - digit) / 10)
                return kMax;
            value = value * 10 + digit;
        } else {
            if (value < (kMin + digit) / 10)
                return kMin;
            value = value * 10 - digit;
        }
    }
    return value;
}

int LenientInt(const char* text)
{
    return int(std::clamp<int64_t>(
        LenientInt64(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace recordxml

namespace {

using namespace recordxml;

bool NameHas(const pugi::xml_node& node, std::string_view part)
{
    const std::string_view name = node.name();
    auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(name.begin(), name.end(), part.begin(), part.end(), [&](char a, char b) {
        return lower(a) == lower(b);
    }) != name.end();
}

struct Reader {
    RecordAnswer& out;
    QString error;
    std::map<QString, bool> namesSeen; // site names already in siteIds
    std::map<int, size_t> filesPerSite;

    QString Text(const pugi::xml_node& n, const char* attribute) const
    {
        return QString::fromUtf8(n.attribute(attribute).value());
    }
    int Int(const pugi::xml_node& n, const char* attribute) const
    {
        return LenientInt(n.attribute(attribute).value());
    }
    int64_t Int64(const pugi::xml_node& n, const char* attribute) const
    {
        return LenientInt64(n.attribute(attribute).value());
    }

    // An element with an over-long attribute is dropped with its children.
    static bool Acceptable(const pugi::xml_node& n)
    {
        for (const pugi::xml_attribute& a : n.attributes()) {
            if (std::strlen(a.value()) > kMaxAttributeBytes) {
                vyra::Trace(QStringLiteral("Record answer: <%1> dropped, attribute %2 too long")
                                .arg(QString::fromUtf8(n.name()), QString::fromUtf8(a.name())));
                return false;
            }
        }
        return true;
    }

    void NoteSite(int site, const QString& name)
    {
        if (std::find(out.siteNumbers.begin(), out.siteNumbers.end(), site)
            == out.siteNumbers.end()) {
            out.siteNumbers.push_back(site);
            out.siteNames.push_back(name);
        }
    }

    bool AddSpan(TIME_RECORD&& r, const QString& siteName)
    {
        if (out.spans.size() >= kMaxSpans) {
            error = QStringLiteral("more than %1 spans").arg(kMaxSpans);
            return false;
        }
        NoteSite(r.SiteNumber(), siteName);
        out.spans.push_back(std::move(r));
        return true;
    }

    bool TimeZone(const pugi::xml_node& n)
    {
        out.hasTimeZone = true;
        out.timeZone.bias = Int(n, "Bias");
        out.timeZone.mode = Int(n, "TZID");
        out.timeZone.standardBias = Int(n, "StandardBias");
        out.timeZone.daylightBias = Int(n, "DaylightBias");
        return true;
    }

    bool PBTimeInfo(const pugi::xml_node& n)
    {
        TIME_RECORD r;
        r.start = Int64(n, "StartTime");
        r.end = Int64(n, "EndTime");
        r.type = Int(n, "type");
        r.SetSiteNumber(Int(n, "site"));
        r.siteName = Text(n, "SiteName");
        r.mac = Text(n, "MAC");
        if (!namesSeen.count(r.siteName)) {
            namesSeen[r.siteName] = true;
            out.siteIds.emplace_back(r.siteName, Text(n, "site"));
        }
        const QString name = r.siteName;
        if (!AddSpan(std::move(r), name))
            return false;
        return Children(n, "PBTIMEINFO", &Reader::PBTimeInfo);
    }

    bool Inf(const pugi::xml_node& n, int site, const QString& name, const QString& mac)
    {
        TIME_RECORD r;
        r.start = Int64(n, "S");
        r.end = Int64(n, "E");
        r.type = Int(n, "T");
        r.SetSiteNumber(site);
        r.siteName = name;
        r.mac = mac;
        if (!AddSpan(std::move(r), name))
            return false;
        for (const pugi::xml_node& c : n.children()) {
            if (c.type() == pugi::node_element && NameHas(c, "INF") && Acceptable(c)
                && !Inf(c, site, name, mac))
                return false;
        }
        return true;
    }

    bool Site(const pugi::xml_node& n)
    {
        const int site = Int(n, "sitenumber");
        const QString name = Text(n, "SiteName");
        const QString mac = Text(n, "MAC");
        for (const pugi::xml_node& c : n.children()) {
            if (c.type() == pugi::node_element && NameHas(c, "INF") && Acceptable(c)
                && !Inf(c, site, name, mac))
                return false;
        }
        return true;
    }

    bool DaysOfMonth(const pugi::xml_node& n)
    {
        out.monthList.emplace_back(Int(n, "NormalCounts"), Int(n, "EventCounts"));
        return Children(n, "DaysOfMonth", &Reader::DaysOfMonth);
    }

    bool RecInfo(const pugi::xml_node& n)
    {
        const QString path = Text(n, "RecPath");
        if (!path.contains(QLatin1String("/mnt/disk1/")) && path.size() > 10) {
            if (out.paths.size() >= kMaxPaths) {
                error = QStringLiteral("more than %1 record paths").arg(kMaxPaths);
                return false;
            }
            out.paths.push_back(path);
        } else {
            REC_FILE_INFO f;
            f.path = path;
            f.start = Int(n, "StartTime");
            f.end = Int(n, "EndTime");
            f.site = Int(n, "site");
            f.mac = Text(n, "MAC");
            f.siteName = Text(n, "SiteName");
            f.channel = Text(n, "Channel");
            f.fileLength = Text(n, "FileLength");
            if (f.site < 1 || f.site > kSiteLists) {
                vyra::Trace(QStringLiteral("Record answer: file of site %1 dropped").arg(f.site));
            } else if (++filesPerSite[f.site] > kMaxPaths) {
                error = QStringLiteral("more than %1 record files of site %2")
                            .arg(kMaxPaths)
                            .arg(f.site);
                return false;
            } else {
                out.files.push_back(std::move(f));
            }
        }
        return Children(n, "RECINFO", &Reader::RecInfo);
    }

    bool Rec(const pugi::xml_node& n)
    {
        for (const pugi::xml_node& c : n.children()) {
            if (c.type() != pugi::node_element || !Acceptable(c))
                continue;
            bool ok = true;
            if (NameHas(c, "PBTIMEINFO"))
                ok = PBTimeInfo(c);
            else if (NameHas(c, "SITE"))
                ok = Site(c);
            else if (NameHas(c, "DaysOfMonth"))
                ok = DaysOfMonth(c);
            else if (NameHas(c, "RECINFO"))
                ok = RecInfo(c);
            if (!ok)
                return false;
        }
        return true;
    }

    bool Children(
        const pugi::xml_node& n, std::string_view part, bool (Reader::*read)(const pugi::xml_node&))
    {
        for (const pugi::xml_node& c : n.children()) {
            if (c.type() == pugi::node_element && NameHas(c, part) && Acceptable(c)
                && !(this->*read)(c))
                return false;
        }
        return true;
    }
};

// Deepest element nesting (the root is 1), counted without recursion.
int MaxDepth(const pugi::xml_node& root)
{
    int deepest = 0;
    std::vector<std::pair<pugi::xml_node, int>> stack { { root, 1 } };
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        if (deepest > kMaxDepth)
            return deepest;
        for (const pugi::xml_node& c : node.children()) {
            if (c.type() == pugi::node_element)
                stack.emplace_back(c, depth + 1);
        }
    }
    return deepest;
}

bool Fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    vyra::Trace(QStringLiteral("Record answer refused: ") + reason);
    return false;
}

} // namespace

bool ParseRecordXml(const QByteArray& utf8, RecordAnswer* out, QString* error)
{
    *out = RecordAnswer {};
    if (utf8.size() > kMaxAnswerBytes)
        return Fail(error, QStringLiteral("answer of %1 bytes is too large").arg(utf8.size()));
    pugi::xml_document doc;
    // No DOCTYPE handling beyond skipping it: pugixml never loads entities or external files.
    const pugi::xml_parse_result parsed = doc.load_buffer(
        utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return Fail(
            error, QStringLiteral("not XML: %1").arg(QString::fromUtf8(parsed.description())));
    const pugi::xml_node root = doc.document_element();
    if (!root || !root.child("REC"))
        return Fail(error, QStringLiteral("no REC list"));
    if (MaxDepth(root) > kMaxDepth)
        return Fail(error, QStringLiteral("nested deeper than %1").arg(kMaxDepth));

    RecordAnswer answer;
    Reader reader { answer, {}, {}, {} };
    for (const pugi::xml_node& c : root.children()) {
        if (c.type() != pugi::node_element || !Reader::Acceptable(c))
            continue;
        bool ok = true;
        if (NameHas(c, "REC"))
            ok = reader.Rec(c);
        else if (NameHas(c, "TIMEZONE"))
            ok = reader.TimeZone(c);
        if (!ok)
            return Fail(error, reader.error);
    }
    *out = std::move(answer);
    return true;
}
