#pragma once
// Text conversions at the boundary between QString (UTF-16) and the byte texts of files, the
// engine and the wire. The "ANSI" and "OEM" code pages of Windows are UTF-8 here.
// Numbers are always formatted and parsed in the C locale.
// All functions are thread-safe.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace vyra {

QString FromUtf8(std::string_view text);
std::string ToUtf8(const QString& text);

// Copies src as UTF-8 into a fixed field of dstSize bytes. The text is cut at a character
// boundary so that the NUL always fits; the rest of the field is zero-filled. Returns the
// number of text bytes written (without the NUL). dstSize 0 writes nothing.
size_t CopyToField(char* dst, size_t dstSize, const QString& src);

// Reads a fixed field: the text ends at the first NUL or at the end of the field, whichever
// comes first. Invalid UTF-8 becomes replacement characters.
QString FromField(const char* field, size_t fieldSize);

std::string FormatInt(long long value);
// "%.<decimals>f" in the C locale (never a decimal comma).
std::string FormatFixed(double value, int decimals);

// Lenient like atoi: leading white space, an optional sign, decimal digits up to the first
// other character. No digits gives 0; values beyond int saturate.
int AtoI(std::string_view text);
int AtoI(const QString& text);
int AtoI(const char* text); // nullptr gives 0

// Lenient like atof in the C locale: the longest leading number is used, nothing gives 0.
double AtoF(std::string_view text);
double AtoF(const QString& text);
double AtoF(const char* text);

} // namespace vyra
