// Loading the eight table files of a demo set of 20,000 funds (TAMSO_BENCH_FUNDS for another
// size) the way the views load them (structure check included), against SQLite's own ATTACH +
// CREATE + INSERT ... SELECT + CREATE INDEX of the same files, the floor for any copy.
// BM_LoadOverCopy runs both in every iteration and reports the ratio of their fastest wall times:
// the load may check one file on another thread while it copies the previous one, which the
// processor time of the calling thread would not show. The processor time of the whole process
// is reported beside it.
#include "benchclock.h"
#include "demoset.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefile.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace {

using namespace tamso;

using bench::processCpuSeconds;
using bench::wallSeconds;

void loadWithTableFile(const QString& folder) {
    MemDatabase db(QStringLiteral("BENCH_LOAD"));
    for (const AnalysisTable& table : kAnalysisTables)
        loadTableFile(db, tableFilePath(folder, table));
}

void copyWithSqlite(const QString& folder) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    for (const AnalysisTable& table : kAnalysisTables) {
        SqliteStatement attach(db, "attach database ?1 as src");
        attach.bindText(1, tableFilePath(folder, table).toUtf8());
        attach.step();
        const QByteArray name = QuoteIdentifier(tableName(table));
        execSql(db, createTableSql(table));
        execSql(db, "insert into main." + name + " select * from src." + name);
        if (table.lookupColumn != nullptr)
            execSql(db, "create index main.lookup_" + QByteArray(table.tableName) + " on " + name +
                            " (" + table.lookupColumn + ")");
        execSql(db, "detach database src");
    }
    sqlite3_close(db);
}

void BM_LoadTableFiles(benchmark::State& state) {
    const QString folder = bench::demoSetFolder();
    for (auto _ : state)
        loadWithTableFile(folder);
}

void BM_SqliteAttachInsertSelect(benchmark::State& state) {
    const QString folder = bench::demoSetFolder();
    for (auto _ : state)
        copyWithSqlite(folder);
}

void BM_LoadOverCopy(benchmark::State& state) {
    const QString folder = bench::demoSetFolder();
    double load = std::numeric_limits<double>::max();
    double copy = std::numeric_limits<double>::max();
    double loadCpu = 0;
    double copyCpu = 0;
    for (auto _ : state) {
        const double start = wallSeconds();
        const double startCpu = processCpuSeconds();
        loadWithTableFile(folder);
        const double middle = wallSeconds();
        const double middleCpu = processCpuSeconds();
        copyWithSqlite(folder);
        load = std::min(load, middle - start);
        copy = std::min(copy, wallSeconds() - middle);
        loadCpu += middleCpu - startCpu;
        copyCpu += processCpuSeconds() - middleCpu;
    }
    state.counters["load_ms"] = 1000 * load;
    state.counters["copy_ms"] = 1000 * copy;
    state.counters["load_over_copy"] = copy > 0 ? load / copy : 0;
    state.counters["cpu_load_over_copy"] = copyCpu > 0 ? loadCpu / copyCpu : 0;
}

BENCHMARK(BM_LoadTableFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_SqliteAttachInsertSelect)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK(BM_LoadOverCopy)->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    tamso::bench::demoSetFolder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
