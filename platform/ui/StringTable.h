#pragma once
// The string table, the stand-in of LoadString and the language resource libraries.
//
// English texts are built in: every resources/strings/*.strings file (one per subsystem folder)
// is compiled into the program. A language pack is a file of the same format beside the
// program ("VyraClient_UI<code>.strings"); it is read as data only. A text the pack lacks falls
// back to English.
//
// Format, UTF-8, one string per line: decimal id, TAB, text. In the text "\n", "\t" and "\\"
// stand for a line break, a tab and a backslash. Empty lines and lines starting with '#' are
// ignored, as is any line that is not of this form. Thread-safe.

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>

namespace vyra {

class StringTable {
public:
    // The text of id: from the language pack if it has it, else English; empty if unknown.
    static QString Load(int id);
    static bool Has(int id);

    // Uses the pack file at path (empty: English only). False when the file cannot be read;
    // English is then used.
    static bool SetLanguagePack(const QString& path);
    static QString LanguagePack();

    // Parses one table; ids met twice are appended to duplicates (the first text stays).
    static std::map<int, QString> Parse(const QByteArray& data, QList<int>* duplicates = nullptr);
    // Ids defined more than once across the built-in files (must be none).
    static QList<int> DuplicateBuiltInIds();
};

} // namespace vyra
