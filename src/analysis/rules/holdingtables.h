#pragma once

#include "analysis/analysisresult.h"
#include "analysis/rules/rawmarket.h"
#include "analysis/rules/visiblerows.h"

#include <vector>

namespace tamso {

// Every table of docs/analysis.md from the visible rows of the market at its as-of date (rows and
// stocks as visibleRows gives them): the walk of each stock's disclosed periods (formulas 4, 6–8,
// 11 and 13) here, the ranking (9) in ranking.h, the reference files (12) in referencerecords.h,
// the order of the per-fund tables, T_smLove (10) and T_smPeriod (14) in fundtables.h.
AnalysisResult computeTables(const RawMarket& market, const std::vector<HolderRow>& rows,
                             const std::vector<StockRows>& stocks);

} // namespace tamso
