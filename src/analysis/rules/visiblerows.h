#pragma once

#include "analysis/rules/rawmarket.h"

#include <cstddef>
#include <vector>

namespace tamso {

// A holder row the formulas do not use, and why.
struct SkippedHolderRow {
    int line = 0;
    const char* reason = nullptr;
};

// Where one stock's rows lie.
struct StockRows {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Formula 1 and the duplicate rule: keeps the rows of market.holders visible at the as-of date
// whose stock has a price by the report date (holderrules.h), of each stock's period only the
// list with the latest visible announcement, and of that one of each set of rows with the same
// key. Each stock's rows stay together, ordered by period (holderRowBefore); stocks gives
// where, in stock order. skipped receives the other rows in the order they are reported: the
// invisible ones by line, then the replaced and repeated ones stock by stock.
std::vector<HolderRow> visibleRows(RawMarket& market, std::vector<SkippedHolderRow>& skipped,
                                   std::vector<StockRows>& stocks);

} // namespace tamso
