#include "playback/timesearch/RecordXml.h"

#include "platform/core/Trace.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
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
    // Up to 18 digits cannot overflow: the common case, in one pass without the checks.
    int64_t plain = 0;
    int digits = 0;
    for (unsigned d; digits < 18 && (d = unsigned(text[digits] - '0')) <= 9; ++digits)
        plain = plain * 10 + d;
    if (digits < 18 || text[digits] < '0' || text[digits] > '9')
        return negative ? -plain : plain;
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

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether the element's name contains part, ignoring ASCII case.
bool NameHas(const pugi::xml_node& node, std::string_view part)
{
    const std::string_view name = node.name();
    if (part.empty())
        return true;
    const char first = AsciiLower(part.front());
    for (size_t at = 0; at + part.size() <= name.size(); ++at) {
        if (AsciiLower(name[at]) != first)
            continue;
        size_t i = 1;
        while (i < part.size() && AsciiLower(name[at + i]) == AsciiLower(part[i]))
            ++i;
        if (i == part.size())
            return true;
    }
    return false;
}

// strcmp's equality, inline: names are short and most differ in their first byte.
bool SameName(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The values of the named attributes, gathered in one pass over the element's attributes,
// which also checks every value's length. A name given twice counts with its first value; an
// absent one reads as "".
template <size_t N> struct Attributes {
    std::array<std::string_view, N> values;

    // False (element to be dropped, traced) when a value is longer than kMaxAttributeBytes.
    // Attributes usually come in the order of names: the next expected name is tried first.
    bool Read(const pugi::xml_node& n, const std::array<const char*, N>& names)
    {
        std::array<bool, N> seen {};
        size_t expected = 0;
        // A parsed attribute always has a name, so an empty one is the end of the list.
        for (pugi::xml_attribute a = n.first_attribute();; a = a.next_attribute()) {
            const char* name = a.name();
            if (!*name)
                break;
            const char* v = a.value();
            size_t length = 0;
            while (v[length] && length <= kMaxAttributeBytes)
                ++length;
            if (length > kMaxAttributeBytes) {
                vyra::Trace(QStringLiteral("Record answer: <%1> dropped, attribute %2 too long")
                                .arg(QString::fromUtf8(n.name()), QString::fromUtf8(name)));
                return false;
            }
            size_t k = expected;
            if (k >= N || seen[k] || !SameName(name, names[k])) {
                for (k = 0; k < N && (seen[k] || !SameName(name, names[k])); ++k) { }
            }
            if (k < N) {
                seen[k] = true;
                values[k] = std::string_view(v, length);
                expected = k + 1;
            }
        }
        return true;
    }
    int Int(size_t k) const { return LenientInt(values[k].data()); }
    int64_t Int64(size_t k) const { return LenientInt64(values[k].data()); }
    QString Text(size_t k) const
    {
        return QString::fromUtf8(values[k].data(), qsizetype(values[k].size()));
    }
};

// The last text made from an attribute value, handed out again while the value repeats (a
// day's spans name the same few sites thousands of times), so equal texts share one string.
struct TextCache {
    std::string last;
    QString text;
    bool filled = false;

    const QString& Get(std::string_view value)
    {
        if (!filled || value != last) {
            last.assign(value);
            text = QString::fromUtf8(value.data(), qsizetype(value.size()));
            filled = true;
        }
        return text;
    }
};

struct Reader {
    explicit Reader(RecordAnswer& answer)
        : out(answer)
    {
    }

    RecordAnswer& out;
    QString error;
    std::map<QString, bool> namesSeen; // site names already in siteIds
    std::map<int, size_t> filesPerSite;
    TextCache siteNames, macs;
    bool siteNoted = false;
    int lastSite = 0; // the site the last span noted

    static bool Acceptable(const pugi::xml_node& n) { return Attributes<0>().Read(n, {}); }

    void NoteSite(int site, const QString& name)
    {
        if (siteNoted && site == lastSite)
            return;
        siteNoted = true;
        lastSite = site;
        if (std::find(out.siteNumbers.begin(), out.siteNumbers.end(), site)
            == out.siteNumbers.end()) {
            out.siteNumbers.push_back(site);
            out.siteNames.push_back(name);
        }
    }

    // The record's texts are shared with the caller's.
    bool AddSpan(
        int64_t start, int64_t end, int type, int site, const QString& siteName, const QString& mac)
    {
        if (out.spans.size() >= kMaxSpans) {
            error = QStringLiteral("more than %1 spans").arg(kMaxSpans);
            return false;
        }
        const uint32_t flags = uint32_t(site & 0xFF) << 8;
        NoteSite(site & 0xFF, siteName);
        out.spans.push_back(TIME_RECORD { start, end, type, {}, flags, {}, 0, siteName, mac });
        return true;
    }

    bool TimeZone(const pugi::xml_node& n)
    {
        Attributes<4> a;
        a.Read(n, { "Bias", "TZID", "StandardBias", "DaylightBias" });
        out.hasTimeZone = true;
        out.timeZone.bias = a.Int(0);
        out.timeZone.mode = a.Int(1);
        out.timeZone.standardBias = a.Int(2);
        out.timeZone.daylightBias = a.Int(3);
        return true;
    }

    // An element whose name contains part is read when its attributes are acceptable.
    template <class Read> bool Children(const pugi::xml_node& n, std::string_view part, Read read)
    {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element && NameHas(c, part) && !read(c))
                return false;
        }
        return true;
    }

    bool PBTimeInfo(const pugi::xml_node& n)
    {
        Attributes<6> a;
        if (!a.Read(n, { "StartTime", "EndTime", "type", "site", "SiteName", "MAC" }))
            return true;
        const bool sameName = siteNames.filled && a.values[4] == siteNames.last;
        const QString& siteName = siteNames.Get(a.values[4]);
        // A name equal to the previous span's was looked up then.
        if (!sameName && !namesSeen.count(siteName)) {
            namesSeen[siteName] = true;
            out.siteIds.emplace_back(siteName, a.Text(3));
        }
        if (!AddSpan(a.Int64(0), a.Int64(1), a.Int(2), a.Int(3), siteName, macs.Get(a.values[5])))
            return false;
        return Children(n, "PBTIMEINFO", [this](const pugi::xml_node& c) { return PBTimeInfo(c); });
    }

    bool Inf(const pugi::xml_node& n, int site, const QString& name, const QString& mac)
    {
        Attributes<3> a;
        if (!a.Read(n, { "S", "E", "T" }))
            return true;
        if (!AddSpan(a.Int64(0), a.Int64(1), a.Int(2), site, name, mac))
            return false;
        return InfChildren(n, site, name, mac);
    }

    bool InfChildren(const pugi::xml_node& n, int site, const QString& name, const QString& mac)
    {
        return Children(n, "INF", [&](const pugi::xml_node& c) { return Inf(c, site, name, mac); });
    }

    bool Site(const pugi::xml_node& n)
    {
        Attributes<3> a;
        if (!a.Read(n, { "sitenumber", "SiteName", "MAC" }))
            return true;
        return InfChildren(n, a.Int(0), a.Text(1), a.Text(2));
    }

    bool DaysOfMonth(const pugi::xml_node& n)
    {
        Attributes<2> a;
        if (!a.Read(n, { "NormalCounts", "EventCounts" }))
            return true;
        out.monthList.emplace_back(a.Int(0), a.Int(1));
        return Children(
            n, "DaysOfMonth", [this](const pugi::xml_node& c) { return DaysOfMonth(c); });
    }

    bool RecInfo(const pugi::xml_node& n)
    {
        Attributes<8> a;
        if (!a.Read(n,
                { "RecPath", "StartTime", "EndTime", "site", "MAC", "SiteName", "Channel",
                    "FileLength" }))
            return true;
        const QString path = a.Text(0);
        if (!path.contains(QLatin1String("/mnt/disk1/")) && path.size() > 10) {
            if (out.paths.size() >= kMaxPaths) {
                error = QStringLiteral("more than %1 record paths").arg(kMaxPaths);
                return false;
            }
            out.paths.push_back(path);
        } else {
            REC_FILE_INFO f;
            f.path = path;
            f.start = a.Int(1);
            f.end = a.Int(2);
            f.site = a.Int(3);
            f.mac = a.Text(4);
            f.siteName = a.Text(5);
            f.channel = a.Text(6);
            f.fileLength = a.Text(7);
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
        return Children(n, "RECINFO", [this](const pugi::xml_node& c) { return RecInfo(c); });
    }

    bool Rec(const pugi::xml_node& n)
    {
        // Room for a span per child, so that the list is not moved as it grows.
        size_t children = 0;
        for (pugi::xml_node c = n.first_child(); c && children < kMaxSpans; c = c.next_sibling())
            ++children;
        out.spans.reserve(std::min(kMaxSpans, out.spans.size() + children));
        for (const pugi::xml_node& c : n.children()) {
            if (c.type() != pugi::node_element)
                continue;
            bool ok = true;
            // Each reader checks the element's attributes as it reads them.
            if (NameHas(c, "PBTIMEINFO"))
                ok = PBTimeInfo(c);
            else if (NameHas(c, "SITE"))
                ok = Site(c);
            else if (NameHas(c, "DaysOfMonth"))
                ok = DaysOfMonth(c);
            else if (NameHas(c, "RECINFO"))
                ok = RecInfo(c);
            else
                Acceptable(c); // traced all the same
            if (!ok)
                return false;
        }
        return true;
    }
};

// The node itself or its first following sibling that is an element.
pugi::xml_node ElementFrom(pugi::xml_node n)
{
    while (n && n.type() != pugi::node_element)
        n = n.next_sibling();
    return n;
}

// Deepest element nesting (the root is 1), found by walking the elements through their links.
int MaxDepth(const pugi::xml_node& root)
{
    int depth = 1, deepest = 1;
    pugi::xml_node node = root;
    for (;;) {
        if (const pugi::xml_node child = ElementFrom(node.first_child())) {
            node = child;
            deepest = std::max(deepest, ++depth);
            if (deepest > kMaxDepth)
                return deepest;
            continue;
        }
        for (;;) {
            if (node == root)
                return deepest;
            if (const pugi::xml_node sibling = ElementFrom(node.next_sibling())) {
                node = sibling;
                break;
            }
            node = node.parent();
            --depth;
        }
    }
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
    // The room of out's span list is used again (a store's emptied list is warm memory).
    std::vector<TIME_RECORD> room = std::move(out->spans);
    room.clear();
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
    answer.spans = std::move(room);
    Reader reader(answer);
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
