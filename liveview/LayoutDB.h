#pragma once

// The database of user-defined layouts, "Layout.db" in the data folder (SQLite): a version
// row, the layout key current at the last shutdown, one row per layout and one per cell.
//
//   Version_Table        (VersionID INTEGER PRIMARY KEY, Version TEXT)      "v1.0.0.1"
//   Current_Layout_Table (Current_Layout TEXT PRIMARY KEY)                  at most one row
//   Layout_Table         (Name_GUID TEXT PRIMARY KEY, Name TEXT, AccountName TEXT)
//   Layout_Cell_Table    (GUID TEXT PRIMARY KEY, Name_GUID TEXT, Location_X, Location_Y,
//                         Width, Height, Square INTEGER)
//
// A short-lived object: open (or create), one sequence of reads or writes, close. Every value
// reaches SQLite as a bound parameter. A file that is not such a database (not SQLite, tables
// missing, another version, damaged pages) is never written: Open refuses it with one trace line
// and the program runs without user-defined layouts (the start-up load below keeps it aside).
// Failures are traced as "CLayoutDB Error..." with SQLite's own text and reported through the
// results.
//
// Any one thread at a time (the user-interface thread in the program).

#include "liveview/CustomLayout.h"
#include "platform/ui/StoredFile.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CLayoutDB {
public:
    static const QString kVersion; // "v1.0.0.1"

    CLayoutDB();
    ~CLayoutDB();
    CLayoutDB(const CLayoutDB&) = delete;
    CLayoutDB& operator=(const CLayoutDB&) = delete;

    // Makes a new file with the four tables and one version row: built in a temporary file
    // beside it and renamed into place. False when a file (not empty) is there already.
    bool Create(const QString& path);
    // Opens the file and reads its version. False when it is missing or empty, or is not a
    // layout database of this version (then no connection stays open).
    bool Open(const QString& path);
    bool Close();
    bool IsOpen() const;

    // Appends one layout per Layout_Table row (in row order), each owned by the built-in
    // administrator account, with at most 82 cells in row order. A layout whose cells do not
    // tile its grid is dropped with a trace line. Without a connection: true, nothing added.
    bool LoadLayouts(CustomLayoutList& list);
    bool LoadLayoutCells(const QString& key, CCustomLayout& layout);
    // Replaces the layout's rows by its content; false without a connection.
    bool SaveLayout(const CCustomLayout& layout);
    bool DeleteLayout(const QString& key);
    bool SaveCurrentLayout(const QString& key);
    bool LoadCurrentLayout(QString& key);
    // Appends a version row ("v1.0.0.1" for an empty text).
    bool WriteVersion(const QString& version);
    QString GetVersion() const { return m_version; }

    // The whole-list write of the editor's OK and of the shutdown, in one transaction: the
    // removed keys deleted, every layout replaced, and (when given) the current layout key
    // stored. On the first failure everything is rolled back and error says what failed.
    bool SaveAll(const std::vector<QString>& removedKeys, const CustomLayoutList& layouts,
        const QString* currentKey, QString* error);
    // SQLite's text of the last failure.
    QString LastError() const { return m_lastError; }

    // Test hook: called after every statement that SaveAll runs and after each table that
    // Create makes (crash tests end the process there).
    static void SetStatementHook(std::function<void()> hook);
    // Test hook: LoadLayouts fails, reading nothing, while it returns true.
    static void SetLoadFailureHook(std::function<bool()> fails);

    // 32 hexadecimal characters: upper case but for the third group.
    static QString NewGuid();

private:
    struct Private;
    bool Fail(const char* what);
    bool Exec(const char* sql);
    bool DeleteRows(const std::vector<QString>& keys);
    bool InsertRows(const CCustomLayout& layout);

    std::unique_ptr<Private> d;
    QString m_version;
    QString m_lastError;
};

// The start-up load: g_CustomLayouts filled from the file (created when missing) and sorted. A
// file that is there but cannot be read leaves the list empty and is noted as unreadable (the
// rule of every stored file, StoredFile): the next save keeps its bytes as
// "Layout.db.unreadable" and replaces it by a new database.
// The shutdown and the editor write through SaveCustomLayouts.
void LoadCustomLayoutsAtStartup(const QString& path);
// Writes every layout of g_CustomLayouts (and the removed keys first, and the current key when
// given) in one transaction; on success the list is reloaded from the file. On failure the list
// keeps what it holds, error names the file and SQLite's text, and (unless the caller says it
// tells the operator itself) the operator is told once per run. Removed keys of a failed save
// are kept and removed by the next save of the same file.
bool SaveCustomLayouts(const QString& path, const std::vector<QString>& removedKeys,
    const QString* currentKey, QString* error,
    vyra::StoredFile::Tell tell = vyra::StoredFile::Tell::Operator);
