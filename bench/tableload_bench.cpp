// Loading the eight table files of a 20,000-fund demo set with LoadTableFile, against SQLite's own
// ATTACH + CREATE + INSERT ... SELECT + CREATE INDEX of the same files, the floor for any copy.
#include "demoset.h"
#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefile.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace tamso;

void BM_LoadTableFiles(benchmark::State& state) {
    const QString folder = bench::DemoSetFolder();
    for (auto _ : state) {
        MemDatabase db(QStringLiteral("BENCH_LOAD"));
        for (const QString& name : bench::TableFileNames())
            LoadTableFile(db, QDir(folder).filePath(name));
        state.PauseTiming();
        db.close();
        state.ResumeTiming();
    }
}

void BM_SqliteAttachInsertSelect(benchmark::State& state) {
    const QString folder = bench::DemoSetFolder();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        for (const QString& name : bench::TableFileNames()) {
            SqliteStatement attach(db, "attach database ?1 as src");
            attach.bindText(1, QDir(folder).filePath(name).toUtf8());
            attach.step();
            QList<QByteArray> ddl;
            QByteArray table;
            {
                SqliteStatement schema(
                    db, "select type, name, sql from src.sqlite_schema order by type desc");
                while (schema.step()) {
                    if (schema.columnUtf8(0) == "table")
                        table = QuoteIdentifier(schema.columnText(1));
                    ddl.append(schema.columnUtf8(2));
                }
            }
            ExecSql(db, ddl.front());
            ExecSql(db, "insert into main." + table + " select * from src." + table);
            for (qsizetype i = 1; i < ddl.size(); ++i)
                ExecSql(db, ddl[i]);
            ExecSql(db, "detach database src");
        }
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_LoadTableFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_SqliteAttachInsertSelect)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    tamso::bench::DemoSetFolder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
