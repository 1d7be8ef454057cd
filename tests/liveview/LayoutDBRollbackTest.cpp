// A whole-list save whose statement fails midway: everything is rolled back, and the same
// connection saves again.
#include "liveview/LayoutDB.h"

#include "tests/common/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// Uses one string as both display name and key, so a test names a layout once. The layout has n by
// n equal cells, so 2, 3 and 4 give cell counts of 4, 9 and 16.
std::unique_ptr<CCustomLayout> Grid(const QString& name, int n)
{
    CLayoutCells cells;
    cells.MakeGrid(n);
    return std::make_unique<CCustomLayout>(name, name, cells, QStringLiteral("someone"));
}

// Reads through a connection of its own, so the result is what the file holds and not what the
// saving connection believes. A failed open or load gives a marker entry instead of an empty list,
// which no expected list here can match by accident.
QStringList LoadedKeys(const QString& path)
{
    CLayoutDB db;
    CustomLayoutList list;
    if (!db.Open(path) || !db.LoadLayouts(list))
        return { QStringLiteral("(not loaded)") };
    QStringList keys;
    for (const auto& l : list)
        keys << l->Name_GUID + QLatin1Char(':') + QString::number(l->Cells.Count());
    return keys;
}

} // namespace

TEST(LayoutDBRollback, FailedStatementRollsBackAndTheConnectionSavesAgain)
{
    const QString path
        = vyra::test::MakeTempDir("layoutdb-rollback") + QStringLiteral("/Layout.db");
    CLayoutDB db;
    ASSERT_TRUE(db.Create(path));
    ASSERT_TRUE(db.Open(path));
    CustomLayoutList oldList;
    oldList.push_back(Grid("A", 2));
    oldList.push_back(Grid("B", 3));
    ASSERT_TRUE(db.SaveAll({}, oldList, nullptr, nullptr));
    {
        // A layout named "refused" cannot be stored: its insert fails after the removal of
        // "B" and the rewrite of "A" have run.
        sqlite3* raw = nullptr;
        // The trigger is stored in the database file, so it also fires for inserts made through
        // db, although another connection created it.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                      "CREATE TRIGGER refuse BEFORE INSERT ON Layout_Table "
                      "WHEN NEW.Name = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END",
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(raw);
    }

    CustomLayoutList failing;
    failing.push_back(Grid("A", 4));
    failing.push_back(Grid("refused", 1));
    QString error;
    EXPECT_FALSE(db.SaveAll({ "B" }, failing, nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("refused"))) << error.toStdString();
    // "A:4" is the old 2 x 2 grid. Had the rewrite of "A" survived the failure, it would read
    // "A:16", and "B" would be gone.
    EXPECT_EQ(LoadedKeys(path), QStringList({ "A:4", "B:9" }));

    // The trigger is still in the file, and "C" passes because its name differs. "B" is named for
    // removal again, since the rollback brought it back.
    CustomLayoutList next;
    next.push_back(Grid("A", 4));
    next.push_back(Grid("C", 2));
    ASSERT_TRUE(db.SaveAll({ "B" }, next, nullptr, &error)) << error.toStdString();
    db.Close();
    EXPECT_EQ(LoadedKeys(path), QStringList({ "A:16", "C:4" }));
}
