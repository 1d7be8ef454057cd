#pragma once
// A small access layer over SQLite for the local databases the events windows read: a
// connection, prepared statements with bound parameters, and the error as an exception.
// Texts are UTF-8 on the database side. One thread at a time per object.

#include <QString>

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace vyra {

class CSQLiteException {
public:
    CSQLiteException(int code, QString message)
        : m_code(code)
        , m_message(std::move(message))
    {
    }
    int Code() const { return m_code; }
    QString Message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

class CSQLiteDB {
public:
    CSQLiteDB() = default;
    ~CSQLiteDB();
    CSQLiteDB(const CSQLiteDB&) = delete;
    CSQLiteDB& operator=(const CSQLiteDB&) = delete;

    // Opens an existing file for reading and writing; a missing file is not made. False on
    // failure (the reason goes to the trace).
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    // Runs statements without results ("BEGIN", "COMMIT"). Throws CSQLiteException.
    void Exec(const char* sql);
    bool TableExists(const QString& name);
    // Rows changed by the last statement.
    int Changes() const;
    sqlite3* Handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// A prepared statement; every value goes in as a bound parameter. Throws CSQLiteException.
class CSQLiteStatement {
public:
    CSQLiteStatement(CSQLiteDB& db, const char* sql);
    ~CSQLiteStatement();
    CSQLiteStatement(const CSQLiteStatement&) = delete;
    CSQLiteStatement& operator=(const CSQLiteStatement&) = delete;

    // Parameters count from 1.
    void Bind(int index, const QString& text);
    void Bind(int index, int64_t value);
    // True while a row is ready; false when the statement is done.
    bool Step();
    QString ColumnText(int column) const;
    int64_t ColumnInt(int column) const;

private:
    CSQLiteDB& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace vyra
