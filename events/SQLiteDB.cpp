/*
 * Wraps an SQLite connection and its prepared statements and turns failing result codes into
 * CSQLiteException. Opening and the table check report failure as false with a trace instead. A
 * statement is constructed, bound, then stepped, with its columns read after each step that
 * returned true. It refers to its connection object, which must outlive it.
 */
#include "events/SQLiteDB.h"

#include "platform/core/Trace.h"

#include <sqlite3.h>

namespace vyra {

namespace {

[[noreturn]] void Throw(sqlite3* db, int code)
{
    // The connection's message describes its latest failed call, so this must run before any other
    // call on that connection.
    throw CSQLiteException(code, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

} // namespace

CSQLiteDB::~CSQLiteDB()
{
    Close();
}

bool CSQLiteDB::Open(const QString& path)
{
    Close();
    const int rc
        = sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        Trace(QStringLiteral("%1 : %2").arg(rc).arg(QString::fromUtf8(sqlite3_errstr(rc))));
        // SQLite usually hands back a handle even when opening fails, so it has to be released
        // here.
        Close();
        return false;
    }
    // A lock held by another connection is waited for up to 2 seconds, blocking the calling
    // thread, before the call fails as busy.
    sqlite3_busy_timeout(m_db, 2000);
    return true;
}

void CSQLiteDB::Close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void CSQLiteDB::Exec(const char* sql)
{
    if (!m_db)
        Throw(nullptr, SQLITE_MISUSE);
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Throw(m_db, rc);
}

bool CSQLiteDB::TableExists(const QString& name)
{
    try {
        CSQLiteStatement st(*this, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
        st.Bind(1, name);
        return st.Step();
    } catch (const CSQLiteException& e) {
        Trace(QStringLiteral("%1 : %2").arg(e.Code()).arg(e.Message()));
        return false;
    }
}

int CSQLiteDB::Changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

CSQLiteStatement::CSQLiteStatement(CSQLiteDB& db, const char* sql)
    : m_db(db)
{
    if (!db.Handle())
        Throw(nullptr, SQLITE_MISUSE);
    const int rc = sqlite3_prepare_v2(db.Handle(), sql, -1, &m_stmt, nullptr);
    // The destructor does not run after this throw; nothing leaks, since a failed prepare leaves
    // the statement null.
    if (rc != SQLITE_OK)
        Throw(db.Handle(), rc);
}

CSQLiteStatement::~CSQLiteStatement()
{
    sqlite3_finalize(m_stmt);
}

void CSQLiteStatement::Bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is gone when this method returns.
    const int rc
        = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        Throw(m_db.Handle(), rc);
}

void CSQLiteStatement::Bind(int index, int64_t value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        Throw(m_db.Handle(), rc);
}

bool CSQLiteStatement::Step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Throw(m_db.Handle(), rc);
}

QString CSQLiteStatement::ColumnText(int column) const
{
    // The text is fetched before its byte count, so the count is that of the UTF-8 form. An SQL
    // NULL gives a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)) : QString();
}

int64_t CSQLiteStatement::ColumnInt(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

} // namespace vyra
