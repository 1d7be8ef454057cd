#pragma once

#include <QString>

#include <cstdint>

// Takes a line-format settings file apart: whole-file read, CR LF lines, attribute values.
class CFileManager {
public:
    virtual ~CFileManager();

    // The whole file as text (UTF-8, up to a first NUL); false when it cannot be read or is
    // larger than any settings file we write (16 MB).
    bool ReadFile(const QString& path, QString& text) const;
    // The line from position up to the next CR LF; returns the position after it, or -1 when
    // position is -1 or no CR LF follows.
    qsizetype ReadLine(const QString& text, QString& line, qsizetype position) const;
    // The decimal value of key="..." (first occurrence); false when the key or its closing quote
    // is missing. Lenient like atoi: leading blanks, a sign, digits up to the first other
    // character, no digits give 0; saturates at the 64-bit range.
    bool GetAttrValue(const QString& line, const QString& key, int64_t& value) const;
};
