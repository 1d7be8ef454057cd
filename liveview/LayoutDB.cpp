#include "liveview/LayoutDB.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Trace.h"
#include "platform/core/Uuid.h"
#include "settings/LoginDefaults.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const QString CLayoutDB::kVersion = QStringLiteral("v1.0.0.1");

// Named, not anonymous: a member of a class defined below has this type.
namespace layoutdb_detail {

// Tests' hook run at each statement of a whole-list save.
static std::function<void()> g_statementHook;
static std::function<bool()> g_loadFails;
static bool g_inSaveAll = false;

// One prepared statement, finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (db)
            m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_stmt && m_rc == SQLITE_OK; }
    // A kept statement starts its next use without the failure of a previous bind.
    void Rearm()
    {
        if (m_stmt)
            m_rc = SQLITE_OK;
    }
    void Bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_bind_text(
                m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void Bind(int index, const char* utf8, int size)
    {
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_bind_text(m_stmt, index, utf8, size, SQLITE_TRANSIENT);
    }
    void Bind(int index, int value)
    {
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_bind_int(m_stmt, index, value);
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return Ok() ? sqlite3_step(m_stmt) : m_rc; }
    bool Run()
    {
        const int rc = Step();
        sqlite3_reset(m_stmt);
        if (g_inSaveAll && g_statementHook)
            g_statementHook();
        return rc == SQLITE_DONE;
    }
    QByteArray Bytes(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return p ? QByteArray(p, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
    }
    QString Text(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
    }
    int Int(int column) const { return sqlite3_column_int(m_stmt, column); }
    // A cell value as stored; false when it does not fit an int (the 32-bit read would cut it
    // to another, possibly valid, number).
    bool CellValue(int column, int& value) const
    {
        const sqlite3_int64 v = sqlite3_column_int64(m_stmt, column);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return false;
        value = int(v);
        return true;
    }
    // The five cell values of a row from `first` on (x, y, width, height, square); false when
    // one is out of range.
    bool Cell(int first, LAYOUT_CELL& cell) const
    {
        int x = 0, y = 0, width = 0, height = 0, square = 0;
        if (!CellValue(first, x) || !CellValue(first + 1, y) || !CellValue(first + 2, width)
            || !CellValue(first + 3, height) || !CellValue(first + 4, square))
            return false;
        cell = LAYOUT_CELL(x, y, square);
        cell.Width = width;
        cell.Height = height;
        return true;
    }
    bool IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

} // namespace layoutdb_detail

using layoutdb_detail::g_inSaveAll;
using layoutdb_detail::g_loadFails;
using layoutdb_detail::g_statementHook;
using layoutdb_detail::Statement;

namespace {

constexpr int kMaxCellRows = 82;

const char* const kCreateTables[] = {
    "CREATE TABLE Version_Table ([VersionID] INTEGER PRIMARY KEY AUTOINCREMENT, [Version] TEXT)",
    "CREATE TABLE Current_Layout_Table ([Current_Layout] TEXT PRIMARY KEY)",
    "CREATE TABLE Layout_Table ([Name_GUID] TEXT PRIMARY KEY,[Name] TEXT,[AccountName] TEXT)",
    "CREATE TABLE Layout_Cell_Table ([GUID] TEXT PRIMARY KEY,[Name_GUID] TEXT,[Location_X] "
    "INTEGER,[Location_Y] INTEGER,[Width] INTEGER,[Height] INTEGER,[Square] INTEGER)",
};

const char* const kTables[]
    = { "Version_Table", "Current_Layout_Table", "Layout_Table", "Layout_Cell_Table" };

QString AdminAccount()
{
    return vyra::DefaultAccountName();
}

bool NonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() > 0;
}

} // namespace

struct CLayoutDB::Private {
    sqlite3* db = nullptr;
    QString path;
    // The row inserts, prepared once per connection: a whole-list save runs them for every
    // layout and cell.
    std::unique_ptr<Statement> insertLayout;
    std::unique_ptr<Statement> insertCell;

    Statement& Prepared(std::unique_ptr<Statement>& slot, const char* sql)
    {
        if (!slot || !slot->Ok())
            slot = std::make_unique<Statement>(db, sql);
        slot->Rearm();
        return *slot;
    }
    void DropStatements()
    {
        insertLayout.reset();
        insertCell.reset();
    }
};

CLayoutDB::CLayoutDB()
    : d(std::make_unique<Private>())
    , m_version(kVersion)
{
}

CLayoutDB::~CLayoutDB()
{
    Close();
}

bool CLayoutDB::IsOpen() const
{
    return d->db != nullptr;
}

bool CLayoutDB::Fail(const char* what)
{
    m_lastError = d->db ? QString::fromUtf8(sqlite3_errmsg(d->db)) : QStringLiteral("no database");
    vyra::Trace(QStringLiteral("CLayoutDB Error\n\tCode = %1\n\tSource = %2\n\tDescription = %3\n")
                    .arg(d->db ? sqlite3_extended_errcode(d->db) : 0, 8, 16, QLatin1Char('0'))
                    .arg(QString::fromLatin1(what), m_lastError));
    return false;
}

bool CLayoutDB::Exec(const char* sql)
{
    if (sqlite3_exec(d->db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail(sql);
    return true;
}

QString CLayoutDB::NewGuid()
{
    char out[32];
    return vyra::NewGuid32Chars(out) ? QString::fromLatin1(out, 32) : QString();
}

bool CLayoutDB::Create(const QString& path)
{
    m_version = kVersion;
    if (NonEmptyFile(path))
        return false;
    Close();
    // Leftovers of a start that died here are removed by the next one.
    vyra::RemoveStaleTemporaryFiles(path);
    const QString temp = path + QStringLiteral(".tmp-") + NewGuid();
    QFile::remove(temp);
    sqlite3* db = nullptr;
    const QByteArray native = QFile::encodeName(temp);
    // Held until the file is renamed, as the atomic writer does: a cleaner leaves a file alone
    // while its builder lives (SQLite's own locks are of another kind).
    const int lockFd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd >= 0)
        ::flock(lockFd, LOCK_EX);
    bool ok = lockFd >= 0
        && sqlite3_open_v2(native.constData(), &db,
               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
            == SQLITE_OK;
    d->db = db;
    if (ok)
        ok = Exec("BEGIN IMMEDIATE");
    for (const char* sql : kCreateTables) {
        ok = ok && Exec(sql);
        if (ok && g_statementHook)
            g_statementHook();
    }
    ok = ok && WriteVersion(QString()) && Exec("COMMIT");
    if (!ok && db)
        Fail("create");
    sqlite3_close(db);
    d->db = nullptr;
    if (ok) {
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path); // an empty file counts as missing
        ok = QFile::rename(temp, path);
        if (!ok)
            vyra::Trace(QStringLiteral("CLayoutDB Error\n\tDescription = cannot move %1 to %2\n")
                            .arg(temp, path));
    }
    if (!ok)
        QFile::remove(temp);
    if (lockFd >= 0)
        ::close(lockFd);
    return ok;
}

bool CLayoutDB::Open(const QString& path)
{
    Close();
    if (!NonEmptyFile(path))
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (sqlite3_open_v2(
            native.constData(), &d->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        Fail("open");
        Close();
        return false;
    }
    d->path = path;
    sqlite3_busy_timeout(d->db, 2000);
    // SQLite reads the header only now: a foreign file shows itself here.
    QString why;
    {
        Statement tables(d->db,
            "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN "
            "('Version_Table','Current_Layout_Table','Layout_Table',"
            "'Layout_Cell_Table')");
        if (tables.Step() != SQLITE_ROW)
            why = QString::fromUtf8(sqlite3_errmsg(d->db));
        else if (tables.Int(0) != int(std::size(kTables)))
            why = QStringLiteral("the layout tables are missing");
    }
    if (why.isEmpty()) {
        Statement version(d->db, "SELECT Version FROM Version_Table ORDER BY VersionID LIMIT 1");
        const int rc = version.Step();
        if (rc == SQLITE_ROW && !version.IsNull(0))
            m_version = version.Text(0);
        else if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            why = QString::fromUtf8(sqlite3_errmsg(d->db));
        if (why.isEmpty() && m_version != kVersion)
            why = QStringLiteral("version %1, not %2").arg(m_version, kVersion);
    }
    if (why.isEmpty()) {
        // A file cut short or damaged inside its pages may still show its tables; the file is
        // small, so every page is checked before anything is read or written.
        Statement check(d->db, "PRAGMA quick_check");
        const int rc = check.Step();
        if (rc != SQLITE_ROW)
            why = QString::fromUtf8(sqlite3_errmsg(d->db));
        else if (check.Text(0) != QLatin1String("ok"))
            why = check.Text(0);
    }
    if (!why.isEmpty()) {
        vyra::Trace(QStringLiteral("CLayoutDB: %1 is not a layout database (%2); it is left as it "
                                   "is and no user-defined layout is loaded")
                        .arg(path, why));
        m_lastError = why;
        Close();
        return false;
    }
    return true;
}

bool CLayoutDB::Close()
{
    if (!d->db)
        return true;
    d->DropStatements();
    const bool ok = sqlite3_close(d->db) == SQLITE_OK;
    d->db = nullptr;
    return ok;
}

bool CLayoutDB::WriteVersion(const QString& version)
{
    if (!d->db)
        return true;
    Statement insert(d->db, "INSERT INTO Version_Table (Version) VALUES (?)");
    insert.Bind(1, version.isEmpty() ? kVersion : version);
    return insert.Run() || Fail("WriteVersion");
}

bool CLayoutDB::LoadLayouts(CustomLayoutList& list)
{
    if (!d->db)
        return true;
    if (g_loadFails && g_loadFails())
        return Fail("LoadLayouts");
    // Every cell row in one pass, grouped by the stored bytes of its layout key: the cell table
    // has no index on the key, so a query per layout would read the whole table each time.
    QHash<QByteArray, std::vector<LAYOUT_CELL>> cellsByKey;
    QSet<QByteArray> outOfRange; // keys with a cell value no int holds
    {
        Statement cells(d->db,
            "SELECT Name_GUID, Location_X, Location_Y, Width, Height, Square FROM "
            "Layout_Cell_Table ORDER BY rowid");
        int rc = SQLITE_ERROR;
        while ((rc = cells.Step()) == SQLITE_ROW) {
            if (cells.IsNull(0))
                continue; // no bound key ever equals NULL
            std::vector<LAYOUT_CELL>& of = cellsByKey[cells.Bytes(0)];
            if (int(of.size()) >= kMaxCellRows)
                continue;
            LAYOUT_CELL cell;
            if (!cells.Cell(1, cell))
                outOfRange.insert(cells.Bytes(0));
            of.push_back(cell);
        }
        if (rc != SQLITE_DONE)
            return Fail("LoadLayoutCells");
    }
    Statement rows(d->db, "SELECT Name, Name_GUID FROM Layout_Table ORDER BY rowid");
    int rc = SQLITE_ERROR;
    while ((rc = rows.Step()) == SQLITE_ROW) {
        auto layout = std::make_unique<CCustomLayout>(rows.Text(0), rows.Text(1), AdminAccount());
        // Looked up as a bound key would be compared: by the UTF-8 of the key as read.
        const auto found = cellsByKey.constFind(layout->Name_GUID.toUtf8());
        if (found != cellsByKey.cend())
            layout->Cells.cells = *found;
        QString why;
        if (outOfRange.contains(layout->Name_GUID.toUtf8())) {
            vyra::Trace(QStringLiteral("CLayoutDB: layout %1 dropped: a cell value is out of range")
                            .arg(layout->Name));
            continue;
        }
        if (!layout->Cells.IsEmpty() && !IsValidLayout(layout->Cells.cells, &why)) {
            vyra::Trace(QStringLiteral("CLayoutDB: layout %1 dropped: %2").arg(layout->Name, why));
            continue;
        }
        list.push_back(std::move(layout));
    }
    return rc == SQLITE_DONE || Fail("LoadLayouts");
}

bool CLayoutDB::LoadLayoutCells(const QString& key, CCustomLayout& layout)
{
    if (!d->db)
        return true;
    Statement rows(d->db,
        "SELECT Location_X, Location_Y, Width, Height, Square FROM "
        "Layout_Cell_Table WHERE Name_GUID = ? ORDER BY rowid LIMIT ?");
    rows.Bind(1, key);
    rows.Bind(2, kMaxCellRows);
    int rc = SQLITE_ERROR;
    // SELECT order: x, y, width, height, square.
    while ((rc = rows.Step()) == SQLITE_ROW) {
        LAYOUT_CELL cell;
        if (!rows.Cell(0, cell)) {
            layout.Cells.cells.clear();
            m_lastError = QStringLiteral("a cell value is out of range");
            vyra::Trace(QStringLiteral("CLayoutDB: layout %1 not read: %2").arg(key, m_lastError));
            return false;
        }
        layout.Cells.cells.push_back(cell);
    }
    return rc == SQLITE_DONE || Fail("LoadLayoutCells");
}

bool CLayoutDB::InsertRows(const CCustomLayout& layout)
{
    Statement& row = d->Prepared(
        d->insertLayout, "INSERT INTO Layout_Table (Name_GUID, Name, AccountName) VALUES (?,?,?)");
    row.Bind(1, layout.Name_GUID);
    row.Bind(2, layout.Name);
    row.Bind(3, layout.AccountName);
    if (!row.Run())
        return Fail("SaveLayout");
    Statement& cell = d->Prepared(d->insertCell,
        "INSERT INTO Layout_Cell_Table (GUID, Name_GUID, Location_X, "
        "Location_Y, Width, Height, Square) VALUES (?,?,?,?,?,?,?)");
    // Bindings stay after a reset: the layout key is bound once for all its cells.
    cell.Bind(2, layout.Name_GUID);
    for (const LAYOUT_CELL& c : layout.Cells.cells) {
        char guid[32];
        cell.Bind(1, guid, vyra::NewGuid32Chars(guid) ? 32 : 0);
        cell.Bind(3, c.LocationX);
        cell.Bind(4, c.LocationY);
        cell.Bind(5, c.Width);
        cell.Bind(6, c.Height);
        cell.Bind(7, c.Square);
        if (!cell.Run())
            return Fail("SaveLayout");
    }
    return true;
}

bool CLayoutDB::DeleteRows(const std::vector<QString>& keys)
{
    // The cell table has no index on the layout key: each statement deletes the rows of many
    // keys in one pass over it.
    const int most = std::min(500, sqlite3_limit(d->db, SQLITE_LIMIT_VARIABLE_NUMBER, -1));
    for (size_t first = 0; first < keys.size(); first += size_t(most)) {
        const int n = int(std::min(keys.size() - first, size_t(most)));
        QByteArray marks(2 * n - 1, ',');
        for (int i = 0; i < n; ++i)
            marks[2 * i] = '?';
        for (const char* table : { "Layout_Table", "Layout_Cell_Table" }) {
            const QByteArray sql
                = QByteArray("DELETE FROM ") + table + " WHERE Name_GUID IN (" + marks + ")";
            Statement del(d->db, sql.constData());
            for (int i = 0; i < n; ++i)
                del.Bind(i + 1, keys[first + size_t(i)]);
            if (!del.Run())
                return Fail("DeleteLayout");
        }
    }
    return true;
}

bool CLayoutDB::DeleteLayout(const QString& key)
{
    return !d->db || DeleteRows({ key });
}

bool CLayoutDB::SaveLayout(const CCustomLayout& layout)
{
    if (!d->db)
        return false;
    if (!Exec("SAVEPOINT save_layout"))
        return false;
    if (DeleteRows({ layout.Name_GUID }) && InsertRows(layout))
        return Exec("RELEASE save_layout");
    Exec("ROLLBACK TO save_layout");
    Exec("RELEASE save_layout");
    return false;
}

bool CLayoutDB::SaveCurrentLayout(const QString& key)
{
    if (!d->db)
        return true;
    Statement clear(d->db, "DELETE FROM Current_Layout_Table");
    if (!clear.Run())
        return Fail("SaveCurrentLayout");
    Statement insert(d->db, "INSERT INTO Current_Layout_Table (Current_Layout) VALUES (?)");
    insert.Bind(1, key);
    return insert.Run() || Fail("SaveCurrentLayout");
}

bool CLayoutDB::LoadCurrentLayout(QString& key)
{
    key.clear();
    if (!d->db)
        return true;
    Statement row(d->db, "SELECT Current_Layout FROM Current_Layout_Table ORDER BY rowid LIMIT 1");
    const int rc = row.Step();
    if (rc == SQLITE_ROW)
        key = row.Text(0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE || Fail("LoadCurrentLayout");
}

void CLayoutDB::SetStatementHook(std::function<void()> hook)
{
    g_statementHook = std::move(hook);
}

void CLayoutDB::SetLoadFailureHook(std::function<bool()> fails)
{
    g_loadFails = std::move(fails);
}

bool CLayoutDB::SaveAll(const std::vector<QString>& removedKeys, const CustomLayoutList& layouts,
    const QString* currentKey, QString* error)
{
    auto report = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!d->db)
        return report(m_lastError.isEmpty() ? QStringLiteral("the file is not open") : m_lastError);
    if (!Exec("BEGIN IMMEDIATE"))
        return report(m_lastError);
    g_inSaveAll = true;
    // The rows of every removed and every saved key go first, then each layout is written. A
    // key the list holds twice keeps the rows of its last layout, as replacing the layouts one
    // after the other would leave it.
    std::vector<QString> keys;
    QHash<QString, size_t> lastOf;
    keys.reserve(removedKeys.size() + layouts.size());
    for (const QString& key : removedKeys) {
        if (!lastOf.contains(key)) {
            lastOf.insert(key, layouts.size());
            keys.push_back(key);
        }
    }
    for (size_t i = 0; i < layouts.size(); ++i) {
        const QString& key = layouts[i]->Name_GUID;
        if (!lastOf.contains(key))
            keys.push_back(key);
        lastOf.insert(key, i);
    }
    bool ok = DeleteRows(keys);
    for (size_t i = 0; ok && i < layouts.size(); ++i) {
        if (lastOf.value(layouts[i]->Name_GUID) == i)
            ok = InsertRows(*layouts[i]);
    }
    if (ok && currentKey)
        ok = SaveCurrentLayout(*currentKey);
    g_inSaveAll = false;
    if (ok && Exec("COMMIT"))
        return true;
    const QString text = m_lastError;
    Exec("ROLLBACK");
    return report(text);
}
