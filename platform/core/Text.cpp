/*
 * Converts between QString and UTF-8 bytes, fits text into fixed NUL-padded fields, and formats or
 * parses numbers independently of the process locale. Both parsers do their work in the
 * string_view overload; the QString and char pointer overloads convert and forward to it. The only
 * state is a C locale object, created on first use and never freed.
 */
#include "platform/core/Text.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace vyra {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

size_t CopyToField(char* dst, size_t dstSize, const QString& src)
{
    if (!dst || dstSize == 0)
        return 0;
    const QByteArray bytes = src.toUtf8();
    // One byte is kept back for the NUL. With dstSize 4 and the bytes 61 62 C3 A9, n starts at 3;
    // byte 3 (A9) is a continuation, so n drops to 2, where the lead byte C3 stops the loop and
    // only 61 62 are copied.
    size_t n = std::min(static_cast<size_t>(bytes.size()), dstSize - 1);
    // Step back over continuation bytes so that no character is cut in half.
    if (n < static_cast<size_t>(bytes.size())) {
        while (
            n > 0 && (static_cast<unsigned char>(bytes[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(dst, bytes.constData(), n);
    std::memset(dst + n, 0, dstSize - n);
    return n;
}

QString FromField(const char* field, size_t fieldSize)
{
    if (!field)
        return {};
    const void* nul = std::memchr(field, 0, fieldSize);
    const size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : fieldSize;
    return QString::fromUtf8(field, static_cast<qsizetype>(len));
}

std::string FormatInt(long long value)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string FormatFixed(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 60)
        decimals = 60;
    // The largest double has 309 digits before the point, so a sign, the point and the capped 60
    // decimals make 371 characters at most.
    char buf[400];
    const auto res
        = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return std::string(); // only for absurd magnitudes that do not fit the buffer
    return std::string(buf, res.ptr);
}

static bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int AtoI(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap of 2147483648, one past INT_MAX, keeps the next multiplication within long long
        // and still lets the negative branch reach INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturate, keep scanning digits
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int AtoI(const QString& text)
{
    // The view points into a temporary string that lives until this statement ends, after the
    // parse is done.
    return AtoI(std::string_view(text.toUtf8().toStdString()));
}

int AtoI(const char* text)
{
    return text ? AtoI(std::string_view(text)) : 0;
}

static locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

double AtoF(std::string_view text)
{
    const std::string copy(text); // strtod needs a terminated text
    return strtod_l(copy.c_str(), nullptr, CLocale());
}

double AtoF(const QString& text)
{
    return AtoF(std::string_view(text.toUtf8().toStdString()));
}

double AtoF(const char* text)
{
    return text ? AtoF(std::string_view(text)) : 0.0;
}

} // namespace vyra
