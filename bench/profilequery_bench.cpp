// The five per-fund queries of the fund profile on a 20,000-fund demo set, run the way the profile
// panel runs them: close, set smID, open, read every field the panel reads, close.
#include "demoset.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "platform/tablefile.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tamso;

MemDatabase& database() {
    static MemDatabase db(QStringLiteral("MEMDB"));
    static const bool loaded = [] {
        for (const QString& name : bench::TableFileNames())
            LoadTableFile(db, QDir(bench::DemoSetFolder()).filePath(name));
        return true;
    }();
    (void)loaded;
    return db;
}

struct ProfileQueries {
    MemQuery near{QStringLiteral("MemDB")};
    MemQuery all{QStringLiteral("MemDB")};
    MemQuery love{QStringLiteral("MemDB")};
    MemQuery nearMax{QStringLiteral("MemDB")};
    MemQuery allMax{QStringLiteral("MemDB")};

    ProfileQueries() {
        near.setSql(
            QStringLiteral("select * from T_smNear where smID=:smID order by DriftGainRate desc"));
        all.setSql(
            QStringLiteral("select * from T_smAll where smID=:smID order by DriftGainRate desc"));
        love.setSql(QStringLiteral(
            "select * from T_smLove where smID=:smID order by OptCount desc limit 4"));
        nearMax.setSql(
            QStringLiteral("select max(Amount) as Amount from T_smNear where smID=:smID"));
        allMax.setSql(QStringLiteral("select max(Amount) as Amount from T_smAll where smID=:smID"));
    }

    static void reopen(MemQuery& query, qint32 id) {
        query.close();
        query.setParam(u"smID", id);
        query.open();
    }

    double run(qint32 id) {
        double sink = 0;
        reopen(love, id);
        for (love.first(); !love.eof(); love.next())
            sink += love.fieldAsInt(u"PlateID") + love.fieldAsInt(u"OptCount");
        love.close();
        reopen(nearMax, id);
        reopen(near, id);
        for (near.first(); !near.eof(); near.next()) {
            sink += near.fieldAsDouble(u"Amount") / nearMax.fieldAsDouble(u"Amount");
            sink += near.fieldAsInt(u"CodeID") + near.fieldAsInt(u"OptDirection") +
                    near.fieldAsInt(u"DriftGainRate") + near.fieldAsInt(u"CompGrailRate");
        }
        near.close();
        nearMax.close();
        reopen(allMax, id);
        reopen(all, id);
        for (all.first(); !all.eof(); all.next()) {
            sink += all.fieldAsDouble(u"Amount") / allMax.fieldAsDouble(u"Amount");
            sink += all.fieldAsInt(u"CodeID") + all.fieldAsInt(u"DriftGainRate") +
                    all.fieldAsInt(u"HoldTime") + all.fieldAsInt(u"PlateID");
        }
        all.close();
        allMax.close();
        return sink;
    }
};

void BM_FundProfileQueries(benchmark::State& state) {
    database();
    ProfileQueries queries;
    qint32 id = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(queries.run(id));
        id = (id + 7919) % 20000; // a different fund each time
    }
}

// The ranking list's query over all 20,000 funds, for comparison.
void BM_RankingListOpen(benchmark::State& state) {
    database();
    MemQuery list(QStringLiteral("MemDB"));
    list.setSql(QStringLiteral("select * from T_smPHB order by DriftGainRate desc"));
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
