// The ranking view on a demo set of 20,000 funds (TAMSO_BENCH_FUNDS for another size): the whole
// list fill under its progress dialog, against the bare work of the same list (the ranking query
// and the same cells written into a grid model with no dialog and no view), and the profile fill
// of one selected fund.
#include "benchclock.h"
#include "demoset.h"
#include "widgetbenchmain.h"

#include "data/referencetables.h"
#include "grid/resultgrid.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "views/ranking/fundprofilebuilder.h"
#include "views/ranking/fundrow.h"
#include "views/ranking/rankingview.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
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

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fill runs on this thread alone, so its processor time is what it costs here, and a busy
// machine disturbs it far less than the wall time.
using bench::threadCpuSeconds;

// The view's fill as the first one runs: the ranking query opened, every row listed under the
// dialog.
int fillWithDialog(RankingBench& b) {
    b.frame->queries().rankList.close();
    b.frame->fillRankList();
    return b.frame->rankGrid().rowCount() - 1;
}

// The least the fill has to do: run the ranking query and write the same cells (texts and row
// objects) into a new grid model that no view shows.
int bareFill(MemDatabase& db, const QString& sql) {
    MemQuery query(&db);
    query.setSql(sql);
    query.open();
    ResultGrid grid;
    grid.setColCount(kRankListColumns);
    grid.setRowCount(query.recordCount() + 1);
    if (grid.rowCount() > 1)
        grid.setFixedRows(1);
    int row = 1;
    for (query.first(); !query.eof(); query.next(), ++row)
        writeFundRow(grid, row, makeFundRow(query.current(), row));
    benchmark::DoNotOptimize(grid.cell(1, 1));
    return row - 1;
}

void BM_RankListFill(benchmark::State& state) {
    RankingBench& b = RankingBench::instance();
    int rows = 0;
    for (auto _ : state)
        rows = fillWithDialog(b);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RankListFill)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RankListBareWork(benchmark::State& state) {
    RankingBench& b = RankingBench::instance();
    const QString sql = b.frame->queries().rankList.sql();
    int rows = 0;
    for (auto _ : state)
        rows = bareFill(b.db, sql);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RankListBareWork)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both in every iteration, so a busy machine disturbs them alike; the ratios are those of the
// fastest run of each, by wall time and by the thread's processor time.
void BM_FillOverBare(benchmark::State& state) {
    RankingBench& b = RankingBench::instance();
    const QString sql = b.frame->queries().rankList.sql();
    constexpr double kNone = std::numeric_limits<double>::max();
    double fill = kNone;
    double bare = kNone;
    double fillCpu = kNone;
    double bareCpu = kNone;
    int rows = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double startCpu = threadCpuSeconds();
        rows = fillWithDialog(b);
        fill = std::min(fill, secondsSince(start));
        fillCpu = std::min(fillCpu, threadCpuSeconds() - startCpu);
        start = std::chrono::steady_clock::now();
        startCpu = threadCpuSeconds();
        if (bareFill(b.db, sql) != rows)
            state.SkipWithError("the fill listed another number of rows than the bare work");
        bare = std::min(bare, secondsSince(start));
        bareCpu = std::min(bareCpu, threadCpuSeconds() - startCpu);
    }
    state.counters["rows"] = rows;
    state.counters["fill_ms"] = 1000 * fill;
    state.counters["bare_ms"] = 1000 * bare;
    state.counters["fill_over_bare"] = bare > 0 ? fill / bare : 0;
    state.counters["cpu_fill_over_bare"] = bareCpu > 0 ? fillCpu / bareCpu : 0;
}
BENCHMARK(BM_FillOverBare)->Unit(benchmark::kMillisecond)->Iterations(9);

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
