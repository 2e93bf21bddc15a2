#include "analysis/analysisengine.h"

#include "analysis/parallel/workerthread.h"
#include "analysis/read/rawmarketreader.h"
#include "analysis/rules/followers.h"
#include "analysis/rules/holdingtables.h"
#include "analysis/rules/visiblerows.h"

#include <string>

namespace tamso {

AnalysisResult analyzeMarket(RawMarket market, InputReport& report, double followCost) {
    if (market.asOf == 0)
        throw AnalysisInputError("holders.csv has no usable row");
    std::vector<SkippedHolderRow> skipped;
    std::vector<StockRows> stocks;
    const std::vector<HolderRow> rows = visibleRows(market, skipped, stocks);
    for (const SkippedHolderRow& row : skipped)
        report.skip(RawFile::Holders, row.line, row.reason);
    if (rows.empty())
        throw AnalysisInputError("holders.csv has no usable row as of " +
                                 std::to_string(market.asOf));
    report.countUsed(RawFile::Holders, static_cast<qint64>(rows.size()));
    const ManagerNumbers managers = numberManagers(market, rows);
    // The backtest reads only the market and the rows: it runs beside the other tables.
    FollowTables follow;
    WorkerThread followers([&] { follow = backtestManagers(market, rows, managers, followCost); });
    AnalysisResult result = computeTables(market, rows, stocks, managers);
    followers.join();
    result.follow = std::move(follow);
    report.managers = static_cast<int>(result.ranking.size());
    report.stocks = static_cast<int>(stocks.size());
    report.records = static_cast<int>(result.records.size());
    report.asOf = market.asOf;
    return result;
}

AnalysisResult analyzeRawFolder(const QString& folder, const AnalysisOptions& options,
                                InputReport& report) {
    return analyzeMarket(readRawMarket(folder, report, options.asOf), report, options.followCost);
}

} // namespace tamso
