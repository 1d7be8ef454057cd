#pragma once
// INI files with the semantics of the Windows private-profile functions, which the program's
// files (Brand.ini, playback_info.ini, language and registry stores) were written for:
// - section and key names compare case-insensitively, and surrounding blanks are ignored;
// - a value is trimmed, and one pair of matching quotes around it ('...' or "...") is removed;
// - lines starting with ';' are comments; the first section of a name counts;
// - a read returns at most bufferChars - 1 characters (the caller's buffer), the default too;
// - a write keeps every other line (comments, order, unknown keys) as it was.
// Every call reads the file afresh; writes replace the file atomically. Thread-safe: writes of
// the process are serialised, so concurrent writers of one file never lose each other's keys.
// Deliberately not QSettings, which rewrites commas, quotes and escapes.

#include <QString>
#include <QStringList>

namespace vyra {

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& Path() const { return m_path; }

    QString GetString(const QString& section, const QString& key, const QString& def = QString(),
        int bufferChars = 260) const;
    // The value read as by AtoI; a missing or empty value gives def.
    int GetInt(const QString& section, const QString& key, int def) const;
    // Creates the file and the section as needed. Names holding ']', '=', line breaks or
    // NULs, and values holding line breaks or NULs, are refused (false), never written.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool DeleteKey(const QString& section, const QString& key);
    bool DeleteSection(const QString& section);

    // Section names in file order (each name once), and the keys of one section.
    QStringList Sections() const;
    QStringList Keys(const QString& section) const;

    bool Exists() const;

private:
    QString m_path;
};

} // namespace vyra
