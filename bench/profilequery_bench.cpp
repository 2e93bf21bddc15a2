// The five per-fund queries of the fund profile on a 20,000-fund demo set, run by the profile's
// own builder: close, set smID, open, read every field the panel reads, close.
#include "data/referencetables.h"
#include "demoset.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "platform/tablefile.h"
#include "views/ranking/fundprofilebuilder.h"
#include "views/ranking/rankingqueries.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tamso;

MemDatabase& database() {
    static MemDatabase db(QStringLiteral("MEMDB"));
    static const bool loaded = [] {
        for (const QString& name : bench::tableFileNames())
            loadTableFile(db, QDir(bench::demoSetFolder()).filePath(name));
        return true;
    }();
    (void)loaded;
    return db;
}

// The profile's own queries and readers, on tables with no names loaded.
struct ProfileQueries {
    ReferenceTables tables;
    RankingQueries queries{&database()};
    FundProfileBuilder builder{queries, tables};

    ProfileQueries() { queries.prepare(); }

    std::size_t run(qint32 id) const {
        return builder.preferenceRows(id).size() + builder.recentHoldings(id).rows.size() +
               builder.fullRecord(id).rows.size();
    }
};

void BM_FundProfileQueries(benchmark::State& state) {
    const ProfileQueries profile;
    qint32 id = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(profile.run(id));
        id = (id + 7919) % 20000; // a different fund each time
    }
}

// The ranking list's query over all 20,000 funds, for comparison.
void BM_RankingListOpen(benchmark::State& state) {
    RankingQueries queries(&database());
    queries.prepare();
    MemQuery& list = queries.rankList;
    for (auto _ : state) {
        list.close();
        list.open();
        benchmark::DoNotOptimize(list.recordCount());
    }
}

BENCHMARK(BM_FundProfileQueries)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RankingListOpen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    database();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
