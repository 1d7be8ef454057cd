/*
 * Turns the NVR list text into a name-ordered map in two passes: the section's lines first become
 * a table of lower-case keys and unquoted values, then the count and the numbered entries are
 * picked from that table. Loading from disk adds a size limit and hands the bytes to the same
 * parser. Malformed lines and entries are skipped without an error. The language code lookup is
 * separate and shares nothing with the parsing.
 */
#include "remoteplayback/PlaybackNvrList.h"

#include "platform/core/Text.h"
#include "platform/core/Trace.h"

#include <QFile>
#include <QStringList>

namespace vyra::playback {

namespace {

QString Unquote(QString value)
{
    value = value.trimmed();
    // The size test keeps a lone quote character as it is; blanks inside the quotes survive,
    // because trimming came first.
    if (value.size() >= 2
        && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
        value = value.mid(1, value.size() - 2);
    return value;
}

// The keys and values of the first "PlaybackInfo" section, first occurrence of each key.
std::map<QString, QString> SectionValues(const QByteArray& text)
{
    std::map<QString, QString> values; // keys in lower case
    bool inSection = false, seenSection = false;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = close > 0 ? line.mid(1, close - 1).trimmed() : QString();
            const bool match
                = name.compare(QLatin1String("PlaybackInfo"), Qt::CaseInsensitive) == 0;
            // A second section of the same name switches reading off again, so its keys cannot
            // fill gaps left by the first.
            inSection = match && !seenSection;
            seenSection = seenSection || match;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" or with nothing before it. The first "=" splits the line, so a
        // value may itself contain "=".
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        if (!values.count(key))
            values[key] = Unquote(line.mid(eq + 1));
    }
    return values;
}

} // namespace

void ParsePlaybackNvrList(const QByteArray& text, PlaybackNvrMap& map, bool* exportAllowed)
{
    const std::map<QString, QString> values = SectionValues(text);
    // Set before the count is looked at, so a list that names no NVR still reports the export
    // right.
    if (exportAllowed) {
        const auto right = values.find(QStringLiteral("export"));
        *exportAllowed = right != values.end() && right->second == QLatin1String("1");
    }
    const auto count = values.find(QStringLiteral("count"));
    if (count == values.end())
        return;
    const int n = vyra::AtoI(count->second.left(kMaxValueChars));
    if (n <= 0)
        return;
    // Only the keys that are there, in number order.
    std::map<int, QString> entries;
    // Walking the keys found, not 1 to n, keeps a huge count cheap. Text order puts "nvr10" before
    // "nvr2"; the int key of entries restores number order.
    for (const auto& [key, value] : values) {
        // "nvr" plus one to ten digits, ten being the most a positive int needs; toInt rejects
        // what still overflows.
        if (!key.startsWith(QLatin1String("nvr")) || key.size() < 4 || key.size() > 13)
            continue;
        bool ok = false;
        const QString digits = key.mid(3);
        // "nvr01" would otherwise convert to 1 as well and compete with "nvr1" for the same entry.
        if (digits.startsWith(QLatin1Char('0')) || digits.startsWith(QLatin1Char('+')))
            continue;
        const int k = digits.toInt(&ok);
        if (ok && k >= 1 && k <= n)
            entries[k] = value;
    }
    for (const auto& [k, raw] : entries) {
        const QString value = raw.left(kMaxValueChars);
        if (value.isEmpty())
            continue;
        const QStringList fields = value.split(QLatin1Char(','));
        PLAYBACK_NVR_INFO info;
        // value(i) gives an empty string past the end, so "Hall,host,80" leaves account and
        // password empty.
        info.name = fields.value(0);
        info.address = fields.value(1);
        // Leading numerals; a port outside 1..65535 lists the NVR disabled (never wrapped).
        info.port = vyra::AtoI(fields.value(2));
        info.enabled = info.port >= 1 && info.port <= 65535;
        info.account = fields.value(3);
        info.password = fields.value(4);
        // A name is no key: two NVRs of one name are two entries (multimap keeps them in
        // number order).
        map.emplace(info.name, std::move(info));
    }
}

void LoadPlaybackNvrList(const QString& path, PlaybackNvrMap& map, bool* exportAllowed)
{
    // Cleared first, so that each early return below leaves export refused.
    if (exportAllowed)
        *exportAllowed = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (file.size() > kMaxListFileBytes) {
        Trace(QStringLiteral("QXM-Playback: %1 is larger than 1 MiB, no NVR read").arg(path));
        return;
    }
    // The read is capped too, as the file may grow after its size was checked.
    ParsePlaybackNvrList(file.read(kMaxListFileBytes + 1), map, exportAllowed);
}

int LanguageCodeToId(const QString& code)
{
    static const std::pair<const char*, int> kCodes[] = { { "zh-tw", 1028 }, { "zh-ch", 2052 },
        { "ja", 17 }, { "en-us", 9 }, { "es", 10 }, { "de", 7 }, { "ru", 25 }, { "fr", 1036 },
        { "it", 16 }, { "pl", 21 }, { "vi", 1066 }, { "cz", 5 }, { "th", 30 }, { "tr", 31 },
        { "nl", 19 }, { "ko-kr", 18 }, { "pt", 2070 } };
    for (const auto& [text, id] : kCodes) {
        if (code == QLatin1String(text))
            return id;
    }
    return 9;
}

} // namespace vyra::playback
