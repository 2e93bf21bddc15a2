#include "analysis/rules/visiblerows.h"

#include "analysis/rules/holderrules.h"

#include <algorithm>

namespace tamso {

std::vector<HolderRow> visibleRows(RawMarket& market, std::vector<SkippedHolderRow>& skipped,
                                   std::vector<StockRows>& stocks) {
    std::vector<HolderRow> rows = std::move(market.holders);
    // The reader sorted them; a market built otherwise is sorted here.
    if (!eachStockTogether(rows, market.stocks.size(), true))
        std::sort(rows.begin(), rows.end(), holderRowBefore);
    skipped.clear();
    std::size_t visible = 0;
    const int lastIndexDay = market.lastIndexDay();
    for (const HolderRow& row : rows) {
        const char* reason =
            invisibilityReason(row, market.asOf, lastIndexDay,
                               market.priceSummaries[static_cast<std::size_t>(row.stock)]);
        if (reason != nullptr)
            skipped.push_back({row.line, reason});
        else
            rows[visible++] = row;
    }
    rows.resize(visible);
    // Reported in file order, as the rows came.
    std::stable_sort(
        skipped.begin(), skipped.end(),
        [](const SkippedHolderRow& a, const SkippedHolderRow& b) { return a.line < b.line; });
    // Each stock's place, and the stocks in the order they lie.
    std::vector<StockRows> byStock(market.stocks.size());
    std::vector<std::size_t> lying;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto stock = static_cast<std::size_t>(rows[i].stock);
        if (i == 0 || rows[i].stock != rows[i - 1].stock) {
            lying.push_back(stock);
            byStock[stock].begin = i;
        }
        byStock[stock].end = i + 1;
    }
    // A list announced again (a correction, a re-announcement) replaces the earlier one: of each
    // stock's period only the rows of its latest visible announcement count. Then rows equal in
    // every field count once. Reported in stock order, as the rows sort; each stock's kept rows
    // close up in its place.
    for (StockRows& stock : byStock) {
        std::size_t kept = stock.begin;
        for (std::size_t first = stock.begin; first < stock.end;) {
            std::size_t last = first;
            int latest = 0;
            for (; last < stock.end && rows[last].period == rows[first].period; ++last)
                latest = std::max(latest, rows[last].announced);
            const std::size_t periodBegin = kept;
            for (std::size_t i = first; i < last; ++i) {
                if (rows[i].announced != latest) {
                    skipped.push_back({rows[i].line, "replaced by a later list"});
                    continue;
                }
                if (kept > periodBegin && holderRowKey(rows[i]) == holderRowKey(rows[kept - 1])) {
                    skipped.push_back({rows[i].line, "duplicate row"});
                    continue;
                }
                rows[kept++] = rows[i];
            }
            first = last;
        }
        stock.end = kept;
    }
    // The stocks' rows close up, in the order they lie.
    std::size_t kept = 0;
    for (const std::size_t s : lying) {
        StockRows& stock = byStock[s];
        if (stock.begin != kept)
            std::move(rows.begin() + static_cast<std::ptrdiff_t>(stock.begin),
                      rows.begin() + static_cast<std::ptrdiff_t>(stock.end),
                      rows.begin() + static_cast<std::ptrdiff_t>(kept));
        stock.end = kept + (stock.end - stock.begin);
        stock.begin = kept;
        kept = stock.end;
    }
    rows.resize(kept);
    stocks.clear();
    for (const StockRows& stock : byStock) {
        if (stock.end > stock.begin)
            stocks.push_back(stock);
    }
    return rows;
}

} // namespace tamso
