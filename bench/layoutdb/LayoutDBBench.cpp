// The layout database with 200 layouts of 81 cells: the whole-list save (one transaction, the
// rows of every layout deleted and written again) and the load, beside the floor: the same
// 16 400 rows inserted through one bare prepared statement in one transaction.
#include "liveview/LayoutDB.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace {

// Times saving and loading a full set of layouts, and sets them beside direct SQLite inserts of as
// many rows. Each benchmark gets its own database file from FreshPath, which also creates the
// tables, so the direct inserts depend on it as well.
constexpr int kLayouts = 200;

CustomLayoutList MakeLayouts()
{
    CustomLayoutList list;
    for (int i = 0; i < kLayouts; ++i) {
        CLayoutCells cells;
        cells.MakeGrid(9);
        list.push_back(std::make_unique<CCustomLayout>(
            QStringLiteral("Layout %1").arg(i), CLayoutDB::NewGuid(), cells, "quorp"));
    }
    return list;
}

QString FreshPath(const char* name)
{
    // A file left by an earlier run is removed first, so the measurement starts from an empty
    // database.
    const QString path = QDir::tempPath() + QStringLiteral("/vyra-bench-%1.db").arg(name);
    QFile::remove(path);
    CLayoutDB db;
    db.Create(path);
    return path;
}

void BM_SaveAll(benchmark::State& state)
{
    const CustomLayoutList layouts = MakeLayouts();
    const QString path = FreshPath("save");
    CLayoutDB db;
    db.Open(path);
    for (auto _ : state) {
        if (!db.SaveAll({}, layouts, nullptr, nullptr))
            state.SkipWithError("save failed");
    }
    // Each layout has one row of its own and 81 cell rows, so 200 * 82 = 16400.
    state.counters["rows"] = kLayouts * 82;
}
BENCHMARK(BM_SaveAll)->Unit(benchmark::kMillisecond);

void BM_LoadLayouts(benchmark::State& state)
{
    const CustomLayoutList layouts = MakeLayouts();
    const QString path = FreshPath("load");
    CLayoutDB db;
    db.Open(path);
    db.SaveAll({}, layouts, nullptr, nullptr);
    for (auto _ : state) {
        // A new list per iteration, so each load starts empty; freeing the loaded layouts is part
        // of the time.
        CustomLayoutList loaded;
        db.LoadLayouts(loaded);
        benchmark::DoNotOptimize(loaded.data());
    }
    state.counters["layouts"] = kLayouts;
}
BENCHMARK(BM_LoadLayouts)->Unit(benchmark::kMillisecond);

// The floor: the cell and layout rows through one prepared statement each, one transaction.
void BM_BareInsert(benchmark::State& state)
{
    const QString path = FreshPath("bare");
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt* layout = nullptr;
    sqlite3_stmt* cell = nullptr;
    // Both statements are compiled once, before the loop, and need the tables to exist already.
    sqlite3_prepare_v2(db, "INSERT INTO Layout_Table VALUES (?,?,?)", -1, &layout, nullptr);
    sqlite3_prepare_v2(
        db, "INSERT INTO Layout_Cell_Table VALUES (?,?,?,?,?,?,?)", -1, &cell, nullptr);
    int round = 0;
    for (auto _ : state) {
        // Clearing the tables inside the transaction keeps them at the same size in each round.
        sqlite3_exec(db, "BEGIN; DELETE FROM Layout_Table; DELETE FROM Layout_Cell_Table;", nullptr,
            nullptr, nullptr);
        for (int i = 0; i < kLayouts; ++i) {
            // The round number makes the keys new each time, such as "3-17" for a layout and
            // "3-17/80" for its last cell.
            const QByteArray key = QByteArray::number(round) + "-" + QByteArray::number(i);
            // SQLITE_TRANSIENT makes SQLite copy the text; the literal bound below lives for the
            // whole program and needs no copy.
            sqlite3_bind_text(layout, 1, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(layout, 2, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(layout, 3, "quorp", -1, SQLITE_STATIC);
            sqlite3_step(layout);
            sqlite3_reset(layout);
            for (int c = 0; c < 81; ++c) {
                const QByteArray guid = key + "/" + QByteArray::number(c);
                sqlite3_bind_text(cell, 1, guid.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(cell, 2, key.constData(), -1, SQLITE_TRANSIENT);
                // Cell 11 gets 2 here and 1 on the next line.
                sqlite3_bind_int(cell, 3, c % 9);
                sqlite3_bind_int(cell, 4, c / 9);
                sqlite3_bind_int(cell, 5, 1);
                sqlite3_bind_int(cell, 6, 1);
                sqlite3_bind_int(cell, 7, 9);
                sqlite3_step(cell);
                sqlite3_reset(cell);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        ++round;
    }
    // The statements must be finalized first, because sqlite3_close refuses to close a connection
    // that still has some.
    sqlite3_finalize(layout);
    sqlite3_finalize(cell);
    sqlite3_close(db);
    state.counters["rows"] = kLayouts * 82;
}
BENCHMARK(BM_BareInsert)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
