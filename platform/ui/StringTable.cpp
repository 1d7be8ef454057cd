/*
 * Finds texts by numeric id, first in an optional language pack and then in the English tables
 * built into the program's resources. Both sources go through the same line parser. The English
 * tables are read once, when first needed, while a pack is replaced as a whole. One mutex guards
 * all of this shared state, and the public functions that touch it take the lock themselves.
 */
#include "platform/ui/StringTable.h"

#include "platform/core/Trace.h"

#include <QDir>
#include <QFile>

#include <mutex>

namespace vyra {

namespace {

// A language pack is a small text file; a larger one is not read.
constexpr qint64 kMaxPackBytes = 8 * 1024 * 1024;

// pack and packPath change together under the mutex. duplicates gets one entry per extra
// definition, so an id defined three times is in it twice.
struct Tables {
    std::mutex mutex;
    bool englishLoaded = false;
    std::map<int, QString> english;
    QList<int> duplicates;
    std::map<int, QString> pack;
    QString packPath;
};

Tables& Get()
{
    static auto* tables = new Tables(); // used by threads that may outlive static destruction
    return *tables;
}

// Caller holds the mutex.
void LoadEnglish(Tables& t)
{
    if (t.englishLoaded)
        return;
    // Set before reading, so missing resources are not searched for again at each lookup.
    t.englishLoaded = true;
    const QDir dir(QStringLiteral(":/strings"));
    // Sorting by name fixes which file wins: if a.strings and b.strings both define 12, the text
    // from a.strings stays and 12 is noted as a duplicate.
    const QStringList files
        = dir.entryList({ QStringLiteral("*.strings") }, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto parsed = StringTable::Parse(file.readAll(), &t.duplicates);
        for (const auto& [id, text] : parsed) {
            if (!t.english.emplace(id, text).second)
                t.duplicates.append(id);
        }
    }
    for (int id : t.duplicates)
        Trace(QStringLiteral("String table: id %1 is defined more than once").arg(id));
}

QString Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (n == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

// Reads lines of the form id, tab, text and skips those that do not fit. The first definition of
// an id wins. It takes no lock, so LoadEnglish() can call it with the mutex held.
std::map<int, QString> StringTable::Parse(const QByteArray& data, QList<int>* duplicates)
{
    std::map<int, QString> result;
    QString text = QString::fromUtf8(data);
    // Left in place, the byte order mark would become part of the first id, which would then not
    // parse.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Covers both a line without a tab (-1) and one with nothing before it (0). Later tabs
        // belong to the text.
        if (tab <= 0)
            continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok, 10);
        if (!ok || id < 0)
            continue;
        if (!result.emplace(id, Unescape(line.mid(tab + 1))).second && duplicates)
            duplicates->append(id);
    }
    return result;
}

// A null string means that neither table has the id. A pack with gaps falls back to English id by
// id.
QString StringTable::Load(int id)
{
    Tables& t = Get();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto p = t.pack.find(id);
    if (p != t.pack.end())
        return p->second;
    LoadEnglish(t);
    const auto e = t.english.find(id);
    return e == t.english.end() ? QString() : e->second;
}

bool StringTable::Has(int id)
{
    Tables& t = Get();
    std::lock_guard<std::mutex> lock(t.mutex);
    LoadEnglish(t);
    return t.pack.count(id) || t.english.count(id);
}

// An empty path removes the pack and succeeds. A file that cannot be opened or is too large also
// removes the previous pack, so texts return to English, and gives false.
bool StringTable::SetLanguagePack(const QString& path)
{
    std::map<int, QString> pack;
    bool ok = true;
    if (!path.isEmpty()) {
        QFile file(path);
        ok = file.open(QIODevice::ReadOnly) && file.size() <= kMaxPackBytes;
        if (ok)
            pack = Parse(file.readAll());
    }
    // The file is read and parsed before the lock is taken, so lookups on other threads do not
    // wait for the disk.
    Tables& t = Get();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.pack = ok ? std::move(pack) : std::map<int, QString>();
    t.packPath = ok ? path : QString();
    return ok;
}

QString StringTable::LanguagePack()
{
    Tables& t = Get();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.packPath;
}

QList<int> StringTable::DuplicateBuiltInIds()
{
    Tables& t = Get();
    std::lock_guard<std::mutex> lock(t.mutex);
    LoadEnglish(t);
    return t.duplicates;
}

} // namespace vyra
