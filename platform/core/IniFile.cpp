/*
 * Reads and edits INI files as lists of text lines, loading the file anew on each call instead of
 * caching it. Lookups find the section's line range first and then the key inside it; edits change
 * the affected lines and save the whole list, so comments, blank lines and order elsewhere
 * survive. Writers hold one mutex from the read to the save, while readers take no lock on the
 * file. A file that is there but cannot be read is reported to a handler shared by the process,
 * and a write goes ahead only if that handler agrees.
 */
#include "platform/core/IniFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <mutex>
#include <optional>
#include <utility>

namespace vyra {

namespace {

// INI files are small; anything far larger is not one of ours and is not parsed.
constexpr qint64 kMaxIniBytes = 16 * 1024 * 1024;

// One lock for every IniFile object, whatever its path, so two objects on the same file cannot
// overwrite each other's change between read and save. It does not hold off other processes.
std::mutex& WriteMutex()
{
    static std::mutex m;
    return m;
}

// Read or replace the returned handler only while holding HandlerMutex.
IniFile::UnreadableHandler& Handler()
{
    static IniFile::UnreadableHandler handler;
    return handler;
}

std::mutex& HandlerMutex()
{
    static std::mutex m;
    return m;
}

// Whether a write over the unreadable file at path may go ahead.
bool AskHandler(const QString& path, const QString& why, bool beforeWrite)
{
    // The handler is copied under the lock and called after its release, so it may itself call
    // SetUnreadableHandler. For a write, the caller still holds WriteMutex, which is not
    // recursive: a handler that wrote through IniFile would deadlock.
    IniFile::UnreadableHandler handler;
    {
        std::lock_guard<std::mutex> lock(HandlerMutex());
        handler = Handler();
    }
    // Nobody can keep the bytes aside: the file is never rewritten from a read that failed.
    return handler ? handler(path, why, beforeWrite) : false;
}

// The lines carry no line ends; crlf records which one Save puts back.
struct Lines {
    QStringList lines;
    bool crlf = false;
    QString unreadable; // why a file that is there could not be read; empty when it was
};

Lines ReadLines(const QString& path)
{
    Lines result;
    QFile file(path);
    // A missing file is not an error: it gives no lines and an empty unreadable, so reads fall
    // back to defaults and a write creates the file.
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists())
            result.unreadable = file.errorString();
        return result;
    }
    if (file.size() > kMaxIniBytes) {
        result.unreadable = QStringLiteral("larger than %1 bytes").arg(kMaxIniBytes);
        return result;
    }
    const QByteArray data = file.readAll();
    // readAll can return part of the data when it fails. Taking that for the whole file would make
    // the next write drop the rest.
    if (file.error() != QFileDevice::NoError) {
        result.unreadable = file.errorString();
        return result;
    }
    QString text;
    // Only the mark at the start selects the encoding; without one the bytes are read as UTF-8.
    // Save hands on UTF-8 without a mark, so an edit also converts a UTF-16 file.
    if (data.startsWith("\xFF\xFE")) {
        auto decode = QStringDecoder(QStringDecoder::Utf16LE);
        text = decode(data.mid(2));
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(data.mid(3));
    } else {
        text = QString::fromUtf8(data);
    }
    // One CRLF anywhere makes Save use CRLF for all lines, so a file with mixed line ends becomes
    // uniform at its next write.
    result.crlf = text.contains(QLatin1String("\r\n"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.lines = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and "". Just that one empty entry goes, so blank lines at the
    // end of the file are kept, and an empty file gives no lines.
    if (!result.lines.isEmpty() && result.lines.last().isEmpty())
        result.lines.removeLast(); // the final line break
    return result;
}

// The section name of a "[name]" line, or nothing.
std::optional<QString> SectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    // Text after the bracket is ignored: "[ Main ] x" gives "Main".
    return t.mid(1, close - 1).trimmed();
}

bool IsComment(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';'));
}

// Splits "key = value"; false for lines without '='.
bool SplitKey(const QString& line, QString& key, QString& value)
{
    if (IsComment(line))
        return false;
    // The first '=' divides the line, so "a = b=c" gives key "a" and value " b=c". The value keeps
    // its blanks here; Unquote trims them for reads.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1);
    return !key.isEmpty();
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Blanks outside the quotes go, those inside stay. One matching pair is removed; a lone or
// unmatched quote remains part of the value.
QString Unquote(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

// Index range [begin, end) of the lines of the first section of that name; begin is the
// header line. Nothing when absent.
std::optional<std::pair<qsizetype, qsizetype>> FindSection(
    const QStringList& lines, const QString& section)
{
    // For "[A]", "x=1", "[B]" the range of A is 0 to 2. A later section of the same name is not
    // looked at, by reads or by edits.
    const QString want = section.trimmed();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = SectionOf(lines[i]);
        if (!name || !SameName(*name, want))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !SectionOf(lines[end]))
            ++end;
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

std::optional<QString> FindValue(
    const QStringList& lines, const QString& section, const QString& key)
{
    const auto range = FindSection(lines, section);
    if (!range)
        return std::nullopt;
    const QString want = key.trimmed();
    for (qsizetype i = range->first + 1; i < range->second; ++i) {
        QString k, v;
        if (SplitKey(lines[i], k, v) && SameName(k, want))
            return Unquote(v);
    }
    return std::nullopt;
}

// These characters would change how the line is read back: ']' ends a header early, '=' ends a key
// early, and a line break starts another line.
bool ValidName(const QString& name)
{
    const QString t = name.trimmed();
    if (t.isEmpty())
        return false;
    for (const QChar c : t) {
        if (c == QLatin1Char(']') || c == QLatin1Char('=') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r') || c.unicode() == 0)
            return false;
    }
    return true;
}

bool ValidValue(const QString& value)
{
    for (const QChar c : value) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0)
            return false;
    }
    return true;
}

bool Save(const QString& path, const Lines& content)
{
    const QString eol = content.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text = content.lines.join(eol);
    if (!content.lines.isEmpty())
        text += eol;
    return WriteFileAtomically(path, text.toUtf8());
}

// bufferChars counts a terminating NUL as a C buffer would: 256 keeps up to 255 characters, and 1
// or less gives an empty string.
QString Cut(const QString& text, int bufferChars)
{
    if (bufferChars <= 0)
        return QString();
    return text.left(bufferChars - 1);
}

// The lines of the file for a read: one that cannot be read is reported and gives nothing.
Lines ReadForRead(const QString& path)
{
    Lines content = ReadLines(path);
    // The answer is ignored: with nothing to overwrite, the call only reports, and the caller goes
    // on with no lines.
    if (!content.unreadable.isEmpty())
        AskHandler(path, content.unreadable, false);
    return content;
}

// The lines of the file for a write; false when the file is there but could not be read and
// its bytes could not be kept aside: the write must not happen.
bool ReadForWrite(const QString& path, Lines& content)
{
    content = ReadLines(path);
    if (content.unreadable.isEmpty())
        return true;
    if (!AskHandler(path, content.unreadable, true))
        return false;
    content = Lines(); // the write starts a new file; the old bytes are kept aside
    return true;
}

} // namespace

// Returns the previous handler so that the caller can put it back. With an empty one, writes over
// unreadable files are refused.
IniFile::UnreadableHandler IniFile::SetUnreadableHandler(UnreadableHandler handler)
{
    std::lock_guard<std::mutex> lock(HandlerMutex());
    return std::exchange(Handler(), std::move(handler));
}

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

bool IniFile::Exists() const
{
    return QFileInfo(m_path).isFile();
}

QString IniFile::GetString(
    const QString& section, const QString& key, const QString& def, int bufferChars) const
{
    const Lines content = ReadForRead(m_path);
    const auto value = FindValue(content.lines, section, key);
    // The default stands in for a missing key only; a key with an empty value gives an empty
    // string. GetInt differs: there an empty value also gives the default.
    if (!value) {
        // As with Windows profile files, trailing blanks of the default are dropped.
        QString d = def;
        while (!d.isEmpty() && d.back().isSpace())
            d.chop(1);
        return Cut(d, bufferChars);
    }
    return Cut(*value, bufferChars);
}

int IniFile::GetInt(const QString& section, const QString& key, int def) const
{
    const Lines content = ReadForRead(m_path);
    const auto value = FindValue(content.lines, section, key);
    if (!value || value->isEmpty())
        return def;
    return AtoI(*value);
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (!ValidName(section) || !ValidName(key) || !ValidValue(value))
        return false;
    std::lock_guard<std::mutex> lock(WriteMutex());
    Lines content;
    if (!ReadForWrite(m_path, content))
        return false;
    QStringList& lines = content.lines;
    // The value is written without added quotes, so a caller who needs blanks at its ends to
    // survive reading must include quotes in it.
    const QString line = key.trimmed() + QLatin1Char('=') + value;
    const auto range = FindSection(lines, section);
    if (!range) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        lines.append(line);
        return Save(m_path, content);
    }
    // Starts at the header so that a section without keys gets the new line right below it.
    // Otherwise the line follows the last key: with "[A]", "x=1", "" and "[B]" it goes in at index
    // 2, above the blank line.
    qsizetype lastKey = range->first;
    for (qsizetype i = range->first + 1; i < range->second; ++i) {
        QString k, v;
        if (!SplitKey(lines[i], k, v))
            continue;
        if (SameName(k, key.trimmed())) {
            lines[i] = k + QLatin1Char('=') + value; // keep the key's own spelling
            return Save(m_path, content);
        }
        lastKey = i;
    }
    lines.insert(lastKey + 1, line);
    return Save(m_path, content);
}

bool IniFile::DeleteKey(const QString& section, const QString& key)
{
    std::lock_guard<std::mutex> lock(WriteMutex());
    Lines content;
    if (!ReadForWrite(m_path, content))
        return false;
    const auto range = FindSection(content.lines, section);
    // A section or key that is not there counts as success, and the file is not rewritten.
    if (!range)
        return true;
    for (qsizetype i = range->first + 1; i < range->second; ++i) {
        QString k, v;
        if (SplitKey(content.lines[i], k, v) && SameName(k, key.trimmed())) {
            content.lines.removeAt(i);
            return Save(m_path, content);
        }
    }
    return true;
}

bool IniFile::DeleteSection(const QString& section)
{
    std::lock_guard<std::mutex> lock(WriteMutex());
    Lines content;
    if (!ReadForWrite(m_path, content))
        return false;
    const auto range = FindSection(content.lines, section);
    if (!range)
        return true;
    // The range runs from the header up to the next header, so comments and blank lines standing
    // just above the next section are removed too.
    content.lines.remove(range->first, range->second - range->first);
    return Save(m_path, content);
}

QStringList IniFile::Sections() const
{
    QStringList result;
    for (const QString& line : ReadForRead(m_path).lines) {
        const auto name = SectionOf(line);
        // Names that differ only in letter case are listed once, in the spelling that comes first.
        if (name && !result.contains(*name, Qt::CaseInsensitive))
            result.append(*name);
    }
    return result;
}

QStringList IniFile::Keys(const QString& section) const
{
    const Lines content = ReadForRead(m_path);
    QStringList result;
    // Lists the keys of the first section of that name, the same one GetString searches.
    const auto range = FindSection(content.lines, section);
    if (!range)
        return result;
    for (qsizetype i = range->first + 1; i < range->second; ++i) {
        QString k, v;
        if (SplitKey(content.lines[i], k, v) && !result.contains(k, Qt::CaseInsensitive))
            result.append(k);
    }
    return result;
}

} // namespace vyra
