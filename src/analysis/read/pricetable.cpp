/*
 * Groups each series' rows of a price table into one block, then sorts each block by date,
 * settling repeated dates. Rows are counted per series from the runs they came in. If no series
 * came in more than one run, the runs give the blocks and nothing moves. Otherwise rows are copied
 * into blocks laid out in series order. Finally each block not strictly ascending is sorted,
 * repeated rows are reported, and the block is compacted in place at its start.
 */
#include "analysis/read/pricetable.h"

#include <algorithm>
#include <numeric>

namespace tamso {

void settleTable(PriceTable& table, std::vector<int>& lines, const std::vector<SeriesRun>& runs,
                 std::size_t seriesCount, RawFile file, InputReport& report) {
    // A table without factors skips copying and comparing them.
    const bool withFactors = !table.factors.empty();
    std::vector<std::size_t> count(seriesCount, 0);
    std::vector<int> runCount(seriesCount, 0);
    for (const SeriesRun& run : runs) {
        count[run.series] += run.end - run.begin;
        runCount[run.series] += 1;
    }
    table.begin.assign(seriesCount, 0);
    table.end.assign(seriesCount, 0);
    // Each series then already sits in one block; a series never met keeps begin and end at zero.
    if (std::all_of(runCount.begin(), runCount.end(), [](int n) { return n <= 1; })) {
        for (const SeriesRun& run : runs) {
            table.begin[run.series] = run.begin;
            table.end[run.series] = run.end;
        }
    } else {
        // Blocks follow series order; end starts at begin and grows as runs are copied. Counts 2,
        // 0, 3 give [0,2), [2,2), [2,5).
        std::size_t offset = 0;
        for (std::size_t s = 0; s < seriesCount; ++s) {
            table.begin[s] = offset;
            table.end[s] = offset;
            offset += count[s];
        }
        PriceTable grouped;
        std::vector<int> groupedLines(offset);
        grouped.dates.resize(offset);
        grouped.closes.resize(offset);
        if (withFactors)
            grouped.factors.resize(offset);
        // Runs are visited in file order, so each series keeps its rows in file order.
        for (const SeriesRun& run : runs) {
            const auto from = static_cast<std::ptrdiff_t>(run.begin);
            const auto to = static_cast<std::ptrdiff_t>(run.end);
            const auto at = static_cast<std::ptrdiff_t>(table.end[run.series]);
            std::copy(table.dates.begin() + from, table.dates.begin() + to,
                      grouped.dates.begin() + at);
            std::copy(table.closes.begin() + from, table.closes.begin() + to,
                      grouped.closes.begin() + at);
            if (withFactors)
                std::copy(table.factors.begin() + from, table.factors.begin() + to,
                          grouped.factors.begin() + at);
            std::copy(lines.begin() + from, lines.begin() + to, groupedLines.begin() + at);
            table.end[run.series] += run.end - run.begin;
        }
        table.dates = std::move(grouped.dates);
        table.closes = std::move(grouped.closes);
        table.factors = std::move(grouped.factors);
        lines = std::move(groupedLines);
    }

    std::vector<std::size_t> order;
    std::vector<int> dates;
    std::vector<double> closes;
    std::vector<double> factors;
    for (std::size_t s = 0; s < seriesCount; ++s) {
        const std::size_t b = table.begin[s];
        const std::size_t e = table.end[s];
        bool ordered = true;
        for (std::size_t i = b + 1; i < e && ordered; ++i)
            ordered = table.dates[i - 1] < table.dates[i];
        // A strictly ascending series can hold no repeated date.
        if (ordered)
            continue;
        order.resize(e - b);
        std::iota(order.begin(), order.end(), b);
        // A stable sort keeps rows of one date in file order, so the earliest becomes the head.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return table.dates[x] < table.dates[y];
        });
        dates.clear();
        closes.clear();
        factors.clear();
        for (std::size_t i = 0; i < order.size();) {
            const std::size_t head = order[i];
            std::size_t j = i + 1;
            bool conflict = false;
            // Prices are compared exactly; any difference from the head marks the whole date as
            // conflicting.
            while (j < order.size() && table.dates[order[j]] == table.dates[head]) {
                const std::size_t other = order[j];
                conflict = conflict || table.closes[other] != table.closes[head] ||
                           (withFactors && table.factors[other] != table.factors[head]);
                ++j;
            }
            for (std::size_t k = i + 1; k < j; ++k)
                report.skip(file, lines[order[k]], conflict ? "conflicting rows" : "duplicate row");
            // On a conflict the head is dropped too, so the date vanishes from the series.
            if (conflict) {
                report.skip(file, lines[head], "conflicting rows");
            } else {
                dates.push_back(table.dates[head]);
                closes.push_back(table.closes[head]);
                if (withFactors)
                    factors.push_back(table.factors[head]);
            }
            i = j;
        }
        // The kept rows are never more than e - b, so they fit at the block's start. Dates 5, 3, 5
        // with equal closes keep 3 and 5, and end becomes b + 2.
        std::copy(dates.begin(), dates.end(), table.dates.begin() + static_cast<std::ptrdiff_t>(b));
        std::copy(closes.begin(), closes.end(),
                  table.closes.begin() + static_cast<std::ptrdiff_t>(b));
        if (withFactors)
            std::copy(factors.begin(), factors.end(),
                      table.factors.begin() + static_cast<std::ptrdiff_t>(b));
        table.end[s] = b + dates.size();
    }
}

} // namespace tamso
