// The layout database on arbitrary input. With an odd first byte the rest is the whole file;
// otherwise the bytes fill rows of a valid database (keys, names and cell numbers taken from the
// input). Either way the load must not crash, and every layout it returns must tile its grid
// (or have no cells at all).
//
// The database is built in memory from an empty one made once, and handed to the reader in a
// memory-backed file (/dev/shm where there is one): nothing per input waits for a disk.
#include "liveview/LayoutDB.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

QString TempPath()
{
    static const QString folder
        = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return folder + QStringLiteral("/vyra-fuzz-layoutdb-%1.db").arg(getpid());
}

// The bytes of an empty layout database, as the program makes it.
const QByteArray& EmptyDatabase()
{
    static const QByteArray bytes = [] {
        const QString path = TempPath() + QStringLiteral(".empty");
        QFile::remove(path);
        QByteArray made;
        {
            CLayoutDB db;
            if (db.Create(path)) {
                QFile f(path);
                if (f.open(QIODevice::ReadOnly))
                    made = f.readAll();
            }
        }
        QFile::remove(path);
        if (made.isEmpty())
            std::abort();
        return made;
    }();
    return bytes;
}

struct Reader {
    const uint8_t* p;
    size_t n;
    int Int()
    {
        if (n < 1)
            return 0;
        const int v = int(int8_t(*p));
        ++p;
        --n;
        return v;
    }
    QString Text()
    {
        const size_t len = n ? std::min<size_t>(*p % 16, n - 1) : 0;
        if (n)
            ++p, --n;
        const QString t = QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(len));
        p += len;
        n -= len;
        return t;
    }
};

// The rows go into an in-memory copy of the empty database, whose bytes then make the file.
QByteArray FillRows(Reader in)
{
    const QByteArray& empty = EmptyDatabase();
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(empty.size())));
    if (!image) {
        sqlite3_close(db);
        return {};
    }
    std::memcpy(image, empty.constData(), size_t(empty.size()));
    if (sqlite3_deserialize(db, "main", image, empty.size(), empty.size(),
            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE)
        != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    sqlite3_stmt* layout = nullptr;
    sqlite3_stmt* cell = nullptr;
    sqlite3_prepare_v2(
        db, "INSERT OR IGNORE INTO Layout_Table VALUES (?,?,?)", -1, &layout, nullptr);
    sqlite3_prepare_v2(
        db, "INSERT OR IGNORE INTO Layout_Cell_Table VALUES (?,?,?,?,?,?,?)", -1, &cell, nullptr);
    int row = 0;
    while (in.n > 0 && row < 400) {
        const QByteArray key = in.Text().toUtf8();
        if (in.Int() & 1) {
            const QByteArray name = in.Text().toUtf8();
            sqlite3_bind_text(layout, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(layout, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(layout, 3, "x", 1, SQLITE_STATIC);
            sqlite3_step(layout);
            sqlite3_reset(layout);
        } else {
            const QByteArray guid = QByteArray::number(row);
            sqlite3_bind_text(cell, 1, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(cell, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            for (int c = 3; c <= 7; ++c)
                sqlite3_bind_int(cell, c, in.Int());
            sqlite3_step(cell);
            sqlite3_reset(cell);
        }
        ++row;
    }
    sqlite3_finalize(layout);
    sqlite3_finalize(cell);
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
    QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(bytes ? size : 0));
    sqlite3_free(bytes);
    sqlite3_close(db);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = TempPath();
    const QByteArray bytes = size > 0 && (data[0] & 1)
        ? QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1))
        : FillRows(Reader { size ? data + 1 : data, size ? size - 1 : 0 });
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    CLayoutDB db;
    CustomLayoutList layouts;
    if (db.Open(path))
        db.LoadLayouts(layouts);
    db.Close();
    for (const auto& l : layouts) {
        if (!l->Cells.IsEmpty() && !IsValidLayout(l->Cells.cells))
            std::abort();
        if (l->Cells.Count() > 82)
            std::abort();
    }
    QFile::remove(path);
    return 0;
}
