// Loading the eight table files of a 20,000-fund demo set with loadTableFile (structure check
// included), against SQLite's own ATTACH + CREATE + INSERT ... SELECT + CREATE INDEX of the same
// files, the floor for any copy. BM_LoadOverCopy runs both in every iteration and reports the
// ratio of their processor times, which a busy machine disturbs far less than wall time.
#include "demoset.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefile.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>

namespace {

using namespace tamso;

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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
    double load = 0;
    double copy = 0;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        loadWithTableFile(folder);
        const double middle = threadCpuSeconds();
        copyWithSqlite(folder);
        load += middle - start;
        copy += threadCpuSeconds() - middle;
    }
    state.counters["load_cpu_ms"] =
        benchmark::Counter(1000 * load, benchmark::Counter::kAvgIterations);
    state.counters["copy_cpu_ms"] =
        benchmark::Counter(1000 * copy, benchmark::Counter::kAvgIterations);
    state.counters["load_over_copy"] = copy > 0 ? load / copy : 0;
}

BENCHMARK(BM_LoadTableFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_SqliteAttachInsertSelect)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK(BM_LoadOverCopy)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    tamso::bench::demoSetFolder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
