#pragma once

#include "demostocks.h"

#include "platform/serviceaddress.h"

#include <QtGlobal>

#include <vector>

namespace tamso {

// A stock's money flow over one period, as the stock list reports it.
struct StockFlow {
    int stock = 0;             // index into the stock list (the CodeID)
    double changePercent = 0;  // updownratio: the price change over the period, in %
    double inflow = 0;         // inflowfunds: net inflow in currency units, whole units
    double relativeInflow = 0; // relativeinflow: inflow per tradable market value, in %
    double bidAskRatio = 0; // inoutvalueratio: money bought at the ask over money sold at the bid
    double momentum = 0;    // dlnl: momentum energy, -100 to 100
    double mainShareChange = 0;  // zlzpbbh: change of the main holders' share, in points
    double mainShareGrowth = 0;  // zlzpbzs: that change relative to their share, in %
    double priceEarnings = 0;    // peratio (negative for a loss)
    double priceBook = 0;        // pbratio
    double earningsPerShare = 0; // eps
};

// An industry's money flow over one period: the sum of its stocks'.
struct IndustryFlow {
    int plate = 0;            // sector index
    double inflow = 0;        // sum of the stocks' net inflows
    double inflowPercent = 0; // that sum per the sector's tradable market value, in %
    double bidAskRatio = 0;   // the stocks' ratios weighted by market value
    double momentum = 0;      // average over the stocks
    double mainShareChange = 0;
    double mainShareGrowth = 0;
};

// The flows of every stock over period, in stock order. The same seed and period give the same
// figures; the valuation figures (P/E, P/B, EPS) are the same in every period.
std::vector<StockFlow> makeStockFlows(const std::vector<DemoStock>& stocks, quint64 seed,
                                      int period);

// The flows of every sector that has stocks, summed from the stock flows, largest inflow first.
std::vector<IndustryFlow> sumIndustryFlows(const std::vector<DemoStock>& stocks,
                                           const std::vector<StockFlow>& flows);

} // namespace tamso
