#include "liveview/LayoutDB.h"

#include "platform/ui/MessageBox.h"
#include "settings/SettingsFiles.h"
#include "tests/common/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::unique_ptr<CCustomLayout> Grid(const QString& name, const QString& key, int n)
{
    CLayoutCells cells;
    cells.MakeGrid(n);
    return std::make_unique<CCustomLayout>(name, key, cells, QStringLiteral("someone"));
}

QByteArray Digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs SQL on the file directly (fixtures of foreign or damaged files).
void Sql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

int Count(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

QStringList Keys(const CustomLayoutList& list)
{
    QStringList out;
    for (const auto& l : list)
        out << l->Name_GUID;
    return out;
}

} // namespace

TEST(LayoutDB, CreateOpenSaveLoad)
{
    const QString path = vyra::test::MakeTempDir("layoutdb-basic") + "/Layout.db";
    CLayoutDB db;
    ASSERT_TRUE(db.Create(path));
    EXPECT_EQ(Count(path, "SELECT count(*) FROM Version_Table WHERE Version='v1.0.0.1'"), 1);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM Current_Layout_Table"), 0);
    const QByteArray before = Digest(path);
    EXPECT_FALSE(db.Create(path)); // exists: unchanged
    EXPECT_EQ(Digest(path), before);

    ASSERT_TRUE(db.Open(path));
    auto empty = std::make_unique<CCustomLayout>("Empty", "K0", "x");
    auto four = Grid("Four", "K4", 2);
    ASSERT_TRUE(db.SaveLayout(*empty));
    ASSERT_TRUE(db.SaveLayout(*four));
    ASSERT_TRUE(db.SaveLayout(*four)); // twice: one set of rows
    EXPECT_EQ(Count(path, "SELECT count(*) FROM Layout_Table"), 2);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM Layout_Cell_Table"), 4);
    EXPECT_EQ(Count(path, "SELECT count(DISTINCT GUID) FROM Layout_Cell_Table"), 4);
    ASSERT_TRUE(db.SaveCurrentLayout("K4"));
    ASSERT_TRUE(db.SaveCurrentLayout("8"));
    EXPECT_EQ(Count(path, "SELECT count(*) FROM Current_Layout_Table"), 1);
    QString current;
    db.LoadCurrentLayout(current);
    EXPECT_EQ(current, QStringLiteral("8"));

    CustomLayoutList loaded;
    ASSERT_TRUE(db.LoadLayouts(loaded));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_TRUE(loaded[0]->Cells.IsEmpty());
    EXPECT_EQ(loaded[1]->Cells.cells, four->Cells.cells);
    EXPECT_EQ(loaded[1]->AccountName, QStringLiteral("quorp")); // whatever the row says

    // Cell rows without a layout row load nothing and stay until that key is deleted.
    Sql(path, "INSERT INTO Layout_Cell_Table VALUES ('g','orphan',0,0,1,1,1)");
    CustomLayoutList again;
    db.LoadLayouts(again);
    EXPECT_EQ(again.size(), 2u);
    ASSERT_TRUE(db.DeleteLayout("orphan"));
    EXPECT_EQ(Count(path, "SELECT count(*) FROM Layout_Cell_Table WHERE Name_GUID='orphan'"), 0);
}

TEST(LayoutDB, KeysAndNamesAreDataNotSql)
{
    const QString path = vyra::test::MakeTempDir("layoutdb-keys") + "/Layout.db";
    CLayoutDB db;
    ASSERT_TRUE(db.Create(path));
    ASSERT_TRUE(db.Open(path));
    const QString keys[] = { "it's", "say \"hi\"", "'); DROP TABLE Layout_Table;--",
        QString::fromUtf8("Kamera Süd ✓"), "%_*" };
    for (const QString& k : keys)
        ASSERT_TRUE(db.SaveLayout(*Grid(k, k, 3)));
    ASSERT_TRUE(db.DeleteLayout("%_*") && db.DeleteLayout("it"));
    CustomLayoutList loaded;
    ASSERT_TRUE(db.LoadLayouts(loaded));
    EXPECT_EQ(Keys(loaded), QStringList({ keys[0], keys[1], keys[2], keys[3] }));
    for (const auto& l : loaded) {
        EXPECT_EQ(l->Name, l->Name_GUID);
        EXPECT_EQ(l->Cells.Count(), 9);
    }
}

// A file that is not a layout database of this version is never loaded; the next save keeps
// its bytes as "<name>.unreadable" and puts a new database with the layouts of the run in its
// place.
TEST(LayoutDB, ForeignFilesAreKeptAsideAndReplacedAtTheNextSave)
{
    const QString dir = vyra::test::MakeTempDir("layoutdb-foreign");
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        { "random bytes",
            [](const QString& p) {
                QFile f(p);
                f.open(QIODevice::WriteOnly);
                QByteArray junk(4096, '\0');
                for (int i = 0; i < junk.size(); ++i)
                    junk[i] = char((i * 7919) & 0xff);
                f.write(junk);
            } },
        { "text",
            [](const QString& p) {
                QFile f(p);
                f.open(QIODevice::WriteOnly);
                f.write("Name_GUID,Name\nA,B\n");
            } },
        { "sqlite without the tables", [](const QString& p) { Sql(p, "CREATE TABLE t (x)"); } },
        { "cut short",
            [](const QString& p) {
                CLayoutDB db;
                db.Create(p);
                db.Open(p);
                for (int i = 0; i < 40; ++i)
                    db.SaveLayout(*Grid(QString::number(i), QString::number(i), 8));
                db.Close();
                QFile f(p);
                f.resize(f.size() / 2);
            } },
        { "a damaged page behind an intact schema",
            [](const QString& p) {
                CLayoutDB db;
                db.Create(p);
                db.Open(p);
                for (int i = 0; i < 40; ++i)
                    db.SaveLayout(*Grid(QString::number(i), QString::number(i), 8));
                db.Close();
                // The last page holds cells; the header, the schema and the version row stay
                // readable, so only the whole-file check can tell.
                QFile f(p);
                f.open(QIODevice::ReadWrite);
                const qint64 page = 4096;
                ASSERT_GE(f.size(), 4 * page);
                f.seek(f.size() - page);
                f.write(QByteArray(int(page), '\x5a'));
            } },
        { "another version",
            [](const QString& p) {
                CLayoutDB db;
                db.Create(p);
                Sql(p, "UPDATE Version_Table SET Version='v2.0.0.0'");
                Sql(p, "INSERT INTO Layout_Table VALUES ('K','N','A')");
            } },
    };
    vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
    vyra::MessageBox::ClearShownTexts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name + ".db";
        c.make(path);
        const QByteArray before = Digest(path);
        {
            vyra::CsLock lock(g_csCustomLayouts);
            g_CustomLayouts.clear();
        }
        LoadCustomLayoutsAtStartup(path);
        EXPECT_TRUE(g_CustomLayouts.empty());
        EXPECT_EQ(Digest(path), before); // reading changes nothing
        {
            vyra::CsLock lock(g_csCustomLayouts);
            g_CustomLayouts.push_back(Grid("Mine", "M", 2));
        }
        QString error;
        EXPECT_TRUE(SaveCustomLayouts(path, {}, nullptr, &error)) << error.toStdString();
        EXPECT_EQ(Digest(path + ".unreadable"), before);
        EXPECT_EQ(Count(path, "SELECT count(*) FROM Layout_Table WHERE Name_GUID='M'"), 1);
        EXPECT_EQ(g_CustomLayouts.size(), 1u);
    }
    EXPECT_TRUE(vyra::MessageBox::ShownTexts().isEmpty());
    vyra::MessageBox::SetAutoAnswer(0);
    // An empty file counts as missing: it is replaced by a new database.
    const QString empty = dir + "/empty.db";
    QFile(empty).open(QIODevice::WriteOnly);
    LoadCustomLayoutsAtStartup(empty);
    EXPECT_EQ(Count(empty, "SELECT count(*) FROM Version_Table"), 1);
    vyra::CsLock lock(g_csCustomLayouts);
    g_CustomLayouts.clear();
}

TEST(LayoutDB, InvalidOrOversizedLayoutsAreDroppedAtLoad)
{
    const QString path = vyra::test::MakeTempDir("layoutdb-invalid") + "/Layout.db";
    CLayoutDB db;
    ASSERT_TRUE(db.Create(path));
    Sql(path,
        "INSERT INTO Layout_Table VALUES ('bad','Overlap','x');"
        "INSERT INTO Layout_Cell_Table VALUES ('1','bad',0,0,2,2,2),('2','bad',1,1,1,1,2);"
        "INSERT INTO Layout_Table VALUES ('big','Big','x');");
    // 100 one-unit cells on a 9 x 9 grid: only 82 rows are read, which cannot tile it.
    for (int i = 0; i < 100; ++i)
        Sql(path,
            QStringLiteral("INSERT INTO Layout_Cell_Table VALUES ('c%1','big',%2,%3,1,1,9)")
                .arg(i)
                .arg(i % 9)
                .arg((i / 9) % 9)
                .toUtf8()
                .constData());
    // Values no int holds: cut to 32 bits they would make a valid 1 x 1 layout.
    Sql(path,
        "INSERT INTO Layout_Table VALUES ('wrap','Wrapped','x');"
        "INSERT INTO Layout_Cell_Table VALUES ('w','wrap',0,0,4294967297,4294967297,4294967297);"
        "INSERT INTO Layout_Table VALUES ('one','One','x');"
        "INSERT INTO Layout_Cell_Table VALUES ('o','one',0,0,1,1,1);");
    ASSERT_TRUE(db.Open(path));
    CustomLayoutList loaded;
    ASSERT_TRUE(db.LoadLayouts(loaded));
    EXPECT_EQ(Keys(loaded), QStringList { QStringLiteral("one") });
    CCustomLayout wrapped;
    EXPECT_FALSE(db.LoadLayoutCells(QStringLiteral("wrap"), wrapped));
    EXPECT_TRUE(wrapped.Cells.IsEmpty());
}

// The whole-list save replaces the rows of every key it names in one go: a key the list holds
// twice keeps its last layout (as one replace after the other would), removed keys and keys
// of the file that the save does not name are handled like that too; the load hands each
// layout its own cells however the rows of several layouts lie in the file.
TEST(LayoutDB, WholeListSaveAndLoadKeepEachKeysOwnRows)
{
    const QString path = vyra::test::MakeTempDir("layoutdb-whole") + "/Layout.db";
    CLayoutDB db;
    ASSERT_TRUE(db.Create(path));
    ASSERT_TRUE(db.Open(path));
    CustomLayoutList first;
    for (const char* key : { "A", "B", "C" })
        first.push_back(Grid(key, key, 2));
    ASSERT_TRUE(db.SaveAll({}, first, nullptr, nullptr));
    // Rows of two layouts interleaved, as an older writer may have left them.
    Sql(path,
        "INSERT INTO Layout_Table VALUES ('X','X','x'),('Y','Y','x');"
        "INSERT INTO Layout_Cell_Table VALUES ('x1','X',0,0,1,1,2),('y1','Y',0,0,2,2,2),"
        "('x2','X',1,0,1,1,2),('x3','X',0,1,1,1,2),('x4','X',1,1,1,1,2);");

    CustomLayoutList next;
    next.push_back(Grid("A once", "A", 3));
    next.push_back(Grid("D", "D", 1));
    next.push_back(Grid("A twice", "A", 4));
    ASSERT_TRUE(db.SaveAll({ "B", "gone" }, next, nullptr, nullptr));
    EXPECT_EQ(Count(path, "SELECT count(*) FROM Layout_Table WHERE Name_GUID='A'"), 1);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM Layout_Cell_Table WHERE Name_GUID='A'"), 16);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM Layout_Cell_Table WHERE Name_GUID='B'"), 0);

    CustomLayoutList loaded;
    ASSERT_TRUE(db.LoadLayouts(loaded));
    QStringList got;
    for (const auto& l : loaded)
        got << QStringLiteral("%1=%2:%3").arg(l->Name_GUID, l->Name).arg(l->Cells.Count());
    EXPECT_EQ(got, QStringList({ "C=C:4", "X=X:4", "Y=Y:1", "D=D:1", "A=A twice:16" }));
}

// A save killed after its first, a middle or its last statement leaves the old list or the new
// one, whole.
TEST(LayoutDB, InterruptedSaveKeepsOneWholeList)
{
    const QString dir = vyra::test::MakeTempDir("layoutdb-crash");
    CustomLayoutList oldList;
    oldList.push_back(Grid("A", "A", 2));
    oldList.push_back(Grid("B", "B", 3));
    CustomLayoutList newList;
    newList.push_back(Grid("A", "A", 4));
    newList.push_back(Grid("C", "C", 2));
    // Statements of the new save: 1 delete of B, then per layout 2 deletes, 1 insert, cells.
    for (int stopAfter : { 1, 12, 1000 }) {
        const QString path = dir + QStringLiteral("/Layout%1.db").arg(stopAfter);
        {
            CLayoutDB db;
            ASSERT_TRUE(db.Create(path));
            ASSERT_TRUE(db.Open(path));
            ASSERT_TRUE(db.SaveAll({}, oldList, nullptr, nullptr));
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int count = 0;
            CLayoutDB::SetStatementHook([&] {
                if (++count == stopAfter)
                    _exit(7);
            });
            CLayoutDB db;
            if (!db.Open(path))
                _exit(3);
            db.SaveAll({ "B" }, newList, nullptr, nullptr);
            _exit(0); // the last statement ran: the commit went through
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        CLayoutDB db;
        ASSERT_TRUE(db.Open(path));
        CustomLayoutList got;
        ASSERT_TRUE(db.LoadLayouts(got));
        const QStringList keys = Keys(got);
        if (WEXITSTATUS(status) == 7) {
            EXPECT_EQ(keys, QStringList({ "A", "B" })) << stopAfter;
            EXPECT_EQ(got[0]->Cells.Count(), 4) << stopAfter;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(keys, QStringList({ "A", "C" })) << stopAfter;
            EXPECT_EQ(got[0]->Cells.Count(), 16) << stopAfter;
        }
    }
}

// The list read back after a save cannot be read: the layouts just written stay the program's
// list, none is lost from it.
TEST(LayoutDB, SavedListStaysWhenItCannotBeReadBack)
{
    const QString path = vyra::test::MakeTempDir("layoutdb-reload") + QStringLiteral("/Layout.db");
    {
        vyra::CsLock lock(g_csCustomLayouts);
        g_CustomLayouts.clear();
        g_CustomLayouts.push_back(Grid("A", "A", 2));
        g_CustomLayouts.push_back(Grid("B", "B", 3));
        g_CustomLayouts.push_back(Grid("C", "C", 4));
    }
    CLayoutDB::SetLoadFailureHook([] { return true; });
    QString error;
    const bool saved = SaveCustomLayouts(path, {}, nullptr, &error, vyra::StoredFile::Tell::Caller);
    CLayoutDB::SetLoadFailureHook({});
    EXPECT_TRUE(saved) << error.toStdString();
    {
        vyra::CsLock lock(g_csCustomLayouts);
        EXPECT_EQ(Keys(g_CustomLayouts), QStringList({ "A", "B", "C" }));
        g_CustomLayouts.clear();
    }
    CLayoutDB db;
    ASSERT_TRUE(db.Open(path));
    CustomLayoutList stored;
    ASSERT_TRUE(db.LoadLayouts(stored));
    EXPECT_EQ(Keys(stored), QStringList({ "A", "B", "C" }));
}

TEST(LayoutDB, WithoutConnection)
{
    CLayoutDB db;
    CustomLayoutList list;
    EXPECT_TRUE(db.LoadLayouts(list));
    EXPECT_TRUE(db.DeleteLayout("x"));
    EXPECT_TRUE(db.SaveCurrentLayout("x"));
    EXPECT_FALSE(db.SaveLayout(*Grid("a", "a", 2)));
    EXPECT_FALSE(db.Open(vyra::test::MakeTempDir("layoutdb-none") + "/missing.db"));
    const QString guid = CLayoutDB::NewGuid();
    EXPECT_EQ(guid.size(), 32);
    EXPECT_EQ(guid.mid(0, 12), guid.mid(0, 12).toUpper());
    EXPECT_EQ(guid.mid(12, 4), guid.mid(12, 4).toLower());
}

// A first start killed while it builds Layout.db leaves the database built aside and its
// journal; the next start's clean-up removes both and nothing else.
TEST(LayoutDB, CreationKilledHalfWayLeavesNothingForTheNextStart)
{
    const QString dir = vyra::test::MakeTempDir("layoutdb-create-killed");
    const QString path = dir + QStringLiteral("/Layout.db");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int tables = 0;
        CLayoutDB::SetStatementHook([&] {
            if (++tables == 2)
                ::kill(::getpid(), SIGKILL);
        });
        CLayoutDB db;
        db.Create(path);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList left = QDir(dir).entryList(QDir::Files);
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
    EXPECT_TRUE(left.filter(QRegularExpression(
                                QStringLiteral("^Layout\\.db\\.tmp-[0-9A-Fa-f]{32}-journal$")))
                    .size()
        == 1)
        << left.join(' ').toStdString();
    const QString bystander = dir + QStringLiteral("/Layout.db.tmp-notes");
    QFile(bystander).open(QIODevice::WriteOnly);

    EXPECT_EQ(vyra::CSettingsFiles(dir).RemoveStaleTemporaryFiles(), 2);
    EXPECT_EQ(
        QDir(dir).entryList(QDir::Files), QStringList { QStringLiteral("Layout.db.tmp-notes") });
    CLayoutDB db;
    EXPECT_TRUE(db.Create(path));
    EXPECT_TRUE(db.Open(path));
}
