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
//
// A file that is there but cannot be read (no permission, far too large) reads as empty, and
// the unreadable handler hears of it. A write over such a file goes ahead only when the
// handler has kept its bytes aside; the new file then holds only what was written. Without a
// handler such a file is never written.

#include <QString>
#include <QStringList>

#include <functional>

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

    // Told of a file that is there but cannot be read (`why`): on a read (beforeWrite false,
    // the answer does not matter) and before a write over it, which goes ahead only on true.
    // Any thread; before a write it runs under the lock that serialises writes, so it must not
    // use IniFile itself.
    using UnreadableHandler
        = std::function<bool(const QString& path, const QString& why, bool beforeWrite)>;
    // Returns the handler it replaces.
    static UnreadableHandler SetUnreadableHandler(UnreadableHandler handler);

private:
    QString m_path;
};

} // namespace vyra
