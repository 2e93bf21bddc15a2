#pragma once

#include "analysis/analysisresult.h"
#include "analysis/rules/rawmarket.h"
#include "analysis/rules/visiblerows.h"

#include <vector>

namespace tamso {

// The private funds' managers with a visible row, numbered by their GBK names (smID).
struct ManagerNumbers {
    std::vector<int> smIds;      // by manager index; -1 for managers without a visible row
    std::vector<int> managers;   // the manager index of each smID
    std::vector<int> firstTimes; // FirstTime of each smID: its earliest 公告日
    // The smID of a row, -1 for a row that is not a private fund's.
    int smIdOf(const RawMarket& market, const HolderRow& row) const {
        if (!market.isPrivate(row))
            return -1;
        return smIds[static_cast<std::size_t>(
            market.holderNames[static_cast<std::size_t>(row.holder)].manager)];
    }
};
ManagerNumbers numberManagers(const RawMarket& market, const std::vector<HolderRow>& rows);

// Every table of docs/analysis.md from the visible rows of the market at its as-of date (rows and
// stocks as visibleRows gives them): the walk of each stock's disclosed periods (formulas 4, 6–8,
// 11 and 13) here, the ranking (9) in ranking.h, the reference files (12) in referencerecords.h,
// the order of the per-fund tables, T_smLove (10) and T_smPeriod (14) in fundtables.h.
// managers as numberManagers gives them for rows. The follower tables are not among them.
AnalysisResult computeTables(const RawMarket& market, const std::vector<HolderRow>& rows,
                             const std::vector<StockRows>& stocks, const ManagerNumbers& managers);

} // namespace tamso
