/*
 * Loads a settings text and picks it apart without keeping any state. A caller starts ReadLine at
 * 0, passes each returned position back in until it gets -1, and hands the lines to GetAttrValue.
 */
#include "imaging/FileManager.h"

#include <QFile>

#include <limits>

CFileManager::~CFileManager() = default;

bool CFileManager::ReadFile(const QString& path, QString& text) const
{
    constexpr qint64 MaxBytes = 16 * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > MaxBytes)
        return false;
    // Asking for one byte beyond the limit reveals a file that grew after the size check.
    QByteArray bytes = file.read(MaxBytes + 1);
    if (bytes.size() > MaxBytes)
        return false;
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    text = QString::fromUtf8(bytes);
    return true;
}

qsizetype CFileManager::ReadLine(const QString& text, QString& line, qsizetype position) const
{
    if (position < 0 || position > text.size())
        return -1;
    // Text after the last CR LF is not delivered: "a\r\nb" yields "a" and position 3, then -1 with
    // line left untouched.
    const qsizetype end = text.indexOf(QStringLiteral("\r\n"), position);
    if (end < 0)
        return -1;
    line = text.mid(position, end - position);
    return end + 2;
}

bool CFileManager::GetAttrValue(const QString& line, const QString& key, int64_t& value) const
{
    const QString needle = key + QStringLiteral("=\"");
    const qsizetype at = line.indexOf(needle);
    if (at < 0)
        return false;
    const qsizetype start = at + needle.size();
    const qsizetype end = line.indexOf(QLatin1Char('"'), start);
    if (end < 0)
        return false;
    const QString text = line.mid(start, end - start);
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Accumulate toward the sign so that the most negative value still fits.
    int64_t v = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const int digit = text[i].unicode() - '0';
        if (negative) {
            // The limit is tested before multiplying, because signed overflow is undefined. A
            // value ending in ...5808 still fits exactly, ...5809 saturates, and further digits
            // leave it at the limit.
            v = v < (std::numeric_limits<int64_t>::min() + digit) / 10
                ? std::numeric_limits<int64_t>::min()
                : v * 10 - digit;
        } else {
            v = v > (std::numeric_limits<int64_t>::max() - digit) / 10
                ? std::numeric_limits<int64_t>::max()
                : v * 10 + digit;
        }
    }
    value = v;
    return true;
}
