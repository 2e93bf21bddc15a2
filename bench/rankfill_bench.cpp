// The ranking view on a 20,000-fund demo set (about 100,000 T_smAll records): the whole list
// fill under its progress dialog, and the profile fill of one selected fund.
#include "demoset.h"
#include "widgetbenchmain.h"

#include "data/referencetables.h"
#include "grid/resultgrid.h"
#include "platform/memdatabase.h"
#include "views/ranking/fundprofilebuilder.h"
#include "views/ranking/rankingview.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tamso;

struct RankingBench {
    MemDatabase db{QStringLiteral("MEMDB")};
    ReferenceTables tables;
    std::unique_ptr<RankingView> frame;

    RankingBench() {
        const QString folder = bench::demoSetFolder();
        tables.loadMissing(folder, u"BenchKey01234567");
        frame = std::make_unique<RankingView>(ViewContext{db, tables, folder, nullptr, {}});
        frame->setMessageSink([](const QString&, MessageIcon) {});
        frame->resize(1400, 800);
        frame->show();
        frame->prepareFirstShow();
    }

    // Lives until the benchmarks end, before the application object goes.
    static std::unique_ptr<RankingBench>& holder() {
        static std::unique_ptr<RankingBench> bench;
        return bench;
    }
    static RankingBench& instance() {
        if (!holder()) {
            holder() = std::make_unique<RankingBench>();
            runAfterBenchmarks([] { holder().reset(); });
        }
        return *holder();
    }
};

void BM_RankListFill(benchmark::State& state) {
    RankingBench& b = RankingBench::instance();
    for (auto _ : state) {
        b.frame->fillRankList();
        benchmark::DoNotOptimize(b.frame->rankGrid().rowCount());
    }
    state.counters["rows"] = b.frame->rankGrid().rowCount() - 1;
}
BENCHMARK(BM_RankListFill)->Unit(benchmark::kMillisecond)->Iterations(3);

// One click on the list: profile model, labels, bars and both holdings grids.
void BM_ProfileClick(benchmark::State& state) {
    RankingBench& b = RankingBench::instance();
    if (b.frame->rankGrid().rowCount() < 2)
        b.frame->fillRankList();
    ResultGrid& grid = b.frame->rankGrid();
    int row = 1;
    qint64 records = 0;
    for (auto _ : state) {
        grid.setCurrentRow(row);
        b.frame->onFundSelected();
        records += b.frame->fullRecordGrid().rowCount() - 1;
        row = row % 2000 + 1;
    }
    state.counters["T_smAll rows/fund"] =
        benchmark::Counter(double(records), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProfileClick)->Unit(benchmark::kMicrosecond);

// The profile model alone (queries and texts, no widgets).
void BM_ProfileModel(benchmark::State& state) {
    RankingBench& b = RankingBench::instance();
    if (b.frame->rankGrid().rowCount() < 2)
        b.frame->fillRankList();
    const FundProfileBuilder builder(b.frame->queries(), b.tables);
    const auto& funds = b.frame->listedFunds();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(builder.build(funds[i], QDate(2026, 12, 1)));
        i = (i + 1) % std::min<std::size_t>(funds.size(), 2000);
    }
}
BENCHMARK(BM_ProfileModel)->Unit(benchmark::kMicrosecond);

} // namespace
