/*
 * Picks delimited values out of texts, splits them, and reads numbers and bit fields. The
 * std::string and QString forms of GetValueBetween share one template, and the SplitValueBetween
 * functions first extract the value that way and then cut it at the separators. Nothing is kept
 * between calls; a caller of ReadBits carries the position itself.
 */
#include "netsupport/KTZText.h"

#include "platform/core/Text.h"

namespace CKTZ {

void WideToUtf8(const QString& text, std::string& out)
{
    if (!text.isEmpty())
        out = text.toStdString();
}

void Utf8ToWide(const std::string& text, QString& out)
{
    if (!text.empty())
        out = QString::fromUtf8(text.data(), qsizetype(text.size()));
}

namespace {

template <class S, class C> int ValueBetween(const S& text, const S& key, C start, C end, S& value)
{
    value = S();
    const auto keyAt = text.find(key);
    if (keyAt == S::npos)
        return -1;
    // The search begins at the key's first character, so the key may itself contain the start
    // character: in "id=42;" with key "id=", start '=' and end ';', the value is "42" and the
    // result 4.
    const auto startAt = text.find(start, keyAt);
    if (startAt == S::npos)
        return -1;
    // Starting one past the start character lets both delimiters be the same, such as a pair of
    // quotes.
    const auto endAt = text.find(end, startAt + 1);
    if (endAt == S::npos || endAt == startAt + 1)
        return -1;
    value = text.substr(startAt + 1, endAt - startAt - 1);
    return int(endAt - 1);
}

// QString offers indexOf rather than find; a thin adapter keeps one algorithm.
struct QText {
    // Equals what indexOf returns for no match, so the template's npos tests hold for QString too.
    static constexpr qsizetype npos = -1;
    QString s;
    qsizetype find(const QText& k, qsizetype from = 0) const { return s.indexOf(k.s, from); }
    qsizetype find(QChar c, qsizetype from = 0) const { return s.indexOf(c, from); }
    QText substr(qsizetype at, qsizetype n) const { return { s.mid(at, n) }; }
};

template <class S, class C, class Out>
int SplitPieces(const S& value, C separator, Out& pieces, int found)
{
    if (found < 0)
        return 0;
    size_t from = 0;
    // Only text closed by a separator is stored: "a,,b" gives "a" and an empty piece, and "b" is
    // left out.
    for (;;) {
        const auto at = value.find(separator, from);
        if (at == S::npos)
            break;
        pieces.push_back(value.substr(from, at - from));
        from = at + 1;
    }
    return int(pieces.size());
}

} // namespace

int GetValueBetween(
    const std::string& text, const std::string& key, char start, char end, std::string& value)
{
    return ValueBetween(text, key, start, end, value);
}

int GetValueBetween(const QString& text, const QString& key, QChar start, QChar end, QString& value)
{
    QText v;
    const int at = ValueBetween(QText { text }, QText { key }, start, end, v);
    value = v.s;
    return at;
}

int SplitValueBetween(const std::string& text, const std::string& key, char start, char end,
    char separator, std::vector<std::string>& pieces)
{
    pieces.clear();
    std::string value;
    const int found = GetValueBetween(text, key, start, end, value);
    return SplitPieces(value, separator, pieces, found);
}

int SplitValueBetween(const QString& text, const QString& key, QChar start, QChar end,
    QChar separator, QStringList& pieces)
{
    pieces.clear();
    QString value;
    if (GetValueBetween(text, key, start, end, value) < 0)
        return 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = value.indexOf(separator, from);
        if (at < 0)
            break;
        pieces.append(value.mid(from, at - from));
        from = at + 1;
    }
    return int(pieces.size());
}

// For "a/b/c" and '/', this leaves "a/b" and KeepAfterLast leaves "c"; both return 3, the index in
// the text as it was before the cut.
int CutAtLast(std::string& text, char c)
{
    const auto at = text.rfind(c);
    if (at == std::string::npos)
        return -1;
    text.erase(at);
    return int(at);
}

int KeepAfterLast(std::string& text, char c)
{
    const auto at = text.rfind(c);
    if (at == std::string::npos)
        return -1;
    text.erase(0, at + 1);
    return int(at);
}

bool ParseDottedNumbers(std::string& text, int* numbers, int count)
{
    std::vector<int> values;
    size_t from = 0;
    for (;;) {
        const auto at = text.find('.', from);
        const auto n = at == std::string::npos ? std::string::npos : at - from;
        values.push_back(vyra::AtoI(std::string_view(text).substr(from, n)));
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    // Checked before anything is stored, so a refusal leaves the caller's array untouched. Fewer
    // parts than count are accepted, and the remaining entries keep their old values: "10.1" sets
    // just the first two.
    if (!numbers || int(values.size()) > count)
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        numbers[i] = values[i];
    text.clear();
    return true;
}

// Swaps nibbles, then bit pairs, then neighbouring bits: 0x12 becomes 0x21, 0x84 and finally 0x48.
uint8_t ReverseBits8(uint8_t b)
{
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

uint32_t ReadBits(const uint8_t*& position, int& bitsLeft, int count)
{
    if (count < 0 || count > 32 || bitsLeft < 1 || bitsLeft > 8)
        return 0;
    uint32_t result = 0;
    while (count > 0) {
        // Each pass takes at most the rest of the current byte. With 2 bits left in 0xB5 and 4
        // wanted, it takes 01, then 11 from a following 0xC0, giving 7 with 6 bits left.
        const int take = count < bitsLeft ? count : bitsLeft;
        const uint32_t bits = (uint32_t(*position) >> (bitsLeft - take)) & ((1u << take) - 1);
        result = (take == 32 ? 0 : result << take) | bits;
        bitsLeft -= take;
        count -= take;
        // Advances without reading the next byte, so position may end one past the data after the
        // last bit.
        if (bitsLeft == 0) {
            ++position;
            bitsLeft = 8;
        }
    }
    return result;
}

} // namespace CKTZ
