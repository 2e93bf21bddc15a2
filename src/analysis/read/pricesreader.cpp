#include "analysis/read/pricesreader.h"

#include "analysis/parallel/pricechunks.h"
#include "analysis/parallel/priceparts.h"
#include "analysis/read/pricerows.h"
#include "analysis/read/pricesummer.h"
#include "analysis/read/pricetable.h"
#include "analysis/read/rawcsv.h"

#include <QFileInfo>

namespace tamso {

namespace {

// Prices in any order: every day is kept, each series sorted, repeated and conflicting days
// settled, then summed.
qint64 readPricesByDay(const QString& folder, RawMarket& market, const std::vector<int>& codeIndex,
                       InputReport& report, AsOfGate& asOf) {
    RawCsv csv(folder, RawFile::Prices, false);
    const PriceColumns columns = priceColumns(csv);
    PriceTable table;
    std::vector<int> lines;
    std::vector<SeriesRun> runs;
    PriceRows rows(csv, columns, codeIndex, report);
    PriceRowValues row;
    while (rows.next(row)) {
        addToRuns(runs, static_cast<std::size_t>(row.stock), table.dates.size());
        table.dates.push_back(row.date);
        table.closes.push_back(row.close);
        table.factors.push_back(row.factor);
        lines.push_back(lineNumber(csv.line()));
    }
    report.countRead(RawFile::Prices, rows.read());
    settleTable(table, lines, runs, market.stocks.size(), RawFile::Prices, report);
    PriceSums sums;
    PriceSummer summer(market, asOf, sums);
    for (std::size_t s = 0; s < market.stocks.size(); ++s) {
        for (std::size_t d = table.begin[s]; d < table.end[s]; ++d)
            summer.add(static_cast<int>(s), table.dates[d], table.closes[d], table.factors[d]);
    }
    summer.finish();
    market.priceSummaries = std::move(sums.summaries);
    market.quarters = std::move(sums.quarters);
    market.dailyReturnPrices.clear();
    market.dailyReturnPrices.push_back(std::move(sums.dailyReturnPrices));
    return static_cast<qint64>(table.rows());
}

} // namespace

void readPrices(const QString& folder, RawMarket& market, const std::vector<int>& codeIndex,
                InputReport& report, AsOfGate& asOf, int parts) {
    // Prices come by stock and by date: summed as they stream in, nothing of a day is kept, in
    // parts cut where the stock changes, read at the same time. Otherwise the file is read again
    // keeping every day (the report as it was before the first reading, so no row counts twice).
    const InputReport before = report;
    RawCsv header(folder, RawFile::Prices, false);
    const PriceColumns columns = priceColumns(header);
    const qint64 dataBegin = header.offset();
    const qint64 firstLine = header.nextLine();
    const QString path = rawFilePath(folder, RawFile::Prices);
    if (parts <= 0)
        parts = pricePartCount(QFileInfo(path).size() - dataBegin);
    std::vector<qint64> cuts;
    if (parts > 1)
        cuts = priceChunkCuts(path, columns.code, dataBegin, parts);
    PartsOutcome outcome = readPriceParts(folder, market, codeIndex, report, asOf, columns,
                                          dataBegin, firstLine, cuts);
    if (outcome == PartsOutcome::Redo) // the parts' reports were not joined
        outcome = readPriceParts(folder, market, codeIndex, report, asOf, columns, dataBegin,
                                 firstLine, {});
    if (outcome == PartsOutcome::OutOfOrder) {
        report = before;
        const qint64 used = readPricesByDay(folder, market, codeIndex, report, asOf);
        if (used == 0)
            RawCsv(folder, RawFile::Prices, false).fail("has no usable row");
        report.countUsed(RawFile::Prices, used);
    }
}

} // namespace tamso
