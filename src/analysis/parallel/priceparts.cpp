#include "analysis/parallel/priceparts.h"

#include "analysis/parallel/workerthread.h"
#include "analysis/read/pricerows.h"
#include "analysis/read/pricesummer.h"
#include "analysis/read/rawcsv.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

namespace tamso {

namespace {

// One part of prices.csv, summed on a thread of its own: the rows starting at a byte offset in
// [begin, end), their lines counted from firstLine.
struct PricePart {
    qint64 begin = 0;
    qint64 end = -1;
    qint64 firstLine = 1;

    PriceSums sums;
    InputReport report; // lines counted from firstLine
    qint64 used = 0;
    bool inOrder = true;  // false: a stock's days came apart or out of order; the reading stopped
    qint64 endOffset = 0; // where the reading ended
    qint64 nextLine = 0;  // the line there
    std::exception_ptr error;
};

// Room for a day of every row of the part at once: growing by doubling would copy hundreds of
// megabytes. Pages of the room not written are never touched.
void reserveDailyPrices(const QString& folder, const PricePart& part, std::vector<double>& prices) {
    constexpr qint64 kMinRowBytes = 16; // "000001,20250102,1,1\n" and a little less
    const qint64 end =
        part.end >= 0 ? part.end : QFileInfo(rawFilePath(folder, RawFile::Prices)).size();
    prices.reserve(static_cast<std::size_t>(std::max<qint64>(end - part.begin, 0) / kMinRowBytes));
}

void readPricePart(const QString& folder, const RawMarket& market, const PriceColumns& columns,
                   const std::vector<int>& codeIndex, AsOfGate& asOf, PricePart& part) {
    try {
        RawCsv csv(folder, RawFile::Prices, part.begin, part.end, part.firstLine);
        PriceSummer summer(market, asOf, part.sums);
        reserveDailyPrices(folder, part, part.sums.dailyReturnPrices);
        PriceRows rows(csv, columns, codeIndex, part.report);
        PriceRowValues row;
        while (rows.next(row)) {
            if (!summer.add(row.stock, row.date, row.close, row.factor)) {
                part.inOrder = false;
                break;
            }
            ++part.used;
        }
        summer.finish();
        part.report.countRead(RawFile::Prices, rows.read());
        part.endOffset = csv.offset();
        part.nextLine = csv.nextLine();
    } catch (...) {
        part.error = std::current_exception();
    }
}

} // namespace

PartsOutcome readPriceParts(const QString& folder, RawMarket& market,
                            const std::vector<int>& codeIndex, InputReport& report, AsOfGate& asOf,
                            const PriceColumns& columns, qint64 dataBegin, qint64 firstLine,
                            const std::vector<qint64>& cuts) {
    std::vector<PricePart> parts(cuts.size() + 1);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        parts[k].begin = k == 0 ? dataBegin : cuts[k - 1];
        parts[k].end = k < cuts.size() ? cuts[k] : -1;
        parts[k].firstLine = k == 0 ? firstLine : 1;
    }
    {
        std::vector<std::unique_ptr<WorkerThread>> workers;
        for (std::size_t k = 1; k < parts.size(); ++k)
            workers.push_back(std::make_unique<WorkerThread>(
                [&, k] { readPricePart(folder, market, columns, codeIndex, asOf, parts[k]); }));
        readPricePart(folder, market, columns, codeIndex, asOf, parts[0]);
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (parts[k].error) {
            if (parts.size() == 1)
                std::rethrow_exception(parts[k].error);
            return PartsOutcome::Redo;
        }
        if (k > 0 && parts[k - 1].inOrder && parts[k - 1].endOffset != parts[k].begin)
            return PartsOutcome::Redo;
    }
    std::vector<char> met(market.stocks.size(), 0);
    std::size_t quarterCount = 0;
    for (const PricePart& part : parts) {
        if (!part.inOrder)
            return PartsOutcome::OutOfOrder;
        for (const int stock : part.sums.stocks)
            if (std::exchange(met[static_cast<std::size_t>(stock)], 1) != 0)
                return PartsOutcome::OutOfOrder; // a stock in two parts
        quarterCount += part.sums.quarters.size();
    }
    // The first part's sums stay where they are (its quarters come first); the others' join
    // behind them.
    market.priceSummaries = std::move(parts[0].sums.summaries);
    market.quarters = std::move(parts[0].sums.quarters);
    market.quarters.reserve(quarterCount);
    // The daily prices stay in their parts' arrays.
    market.dailyReturnPrices.clear();
    for (PricePart& part : parts)
        market.dailyReturnPrices.push_back(std::move(part.sums.dailyReturnPrices));
    for (std::size_t k = 1; k < parts.size(); ++k) {
        PriceSums& sums = parts[k].sums;
        const std::size_t offset = market.quarters.size();
        market.quarters.insert(market.quarters.end(), sums.quarters.begin(), sums.quarters.end());
        for (const int stock : sums.stocks) {
            StockPriceSummary summary = sums.summaries[static_cast<std::size_t>(stock)];
            summary.quarterBegin += offset;
            summary.quarterEnd += offset;
            summary.dailyPart = k;
            market.priceSummaries[static_cast<std::size_t>(stock)] = summary;
        }
        sums = PriceSums();
    }
    qint64 used = 0;
    qint64 lineOffset = 0; // of the part's lines, counted from 1 after the first part
    for (std::size_t k = 0; k < parts.size(); ++k) {
        report.add(parts[k].report, lineOffset);
        used += parts[k].used;
        lineOffset += parts[k].nextLine - 1;
    }
    if (used == 0)
        RawCsv(folder, RawFile::Prices, false).fail("has no usable row");
    report.countUsed(RawFile::Prices, used);
    return PartsOutcome::Summed;
}

int pricePartCount(qint64 bytes) {
    constexpr qint64 kMinPartBytes = 4 << 20;
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    return static_cast<int>(std::clamp<qint64>(bytes / kMinPartBytes, 1, std::min(cores, 64)));
}

} // namespace tamso
