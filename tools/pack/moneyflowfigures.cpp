/*
 * Generates repeatable demo money-flow figures. makeStockFlows walks the stocks in order and draws
 * from two random streams. P/E, P/B and EPS come from one stream keyed only by the seed, so they
 * match in every period. The flow figures come from a second stream keyed by seed and period.
 * Every later stock's figures depend on how many draws each earlier stock takes. sumIndustryFlows
 * folds the stock flows into per-sector totals and averages.
 */
#include "moneyflowfigures.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tamso {

namespace {

// Separate streams for the valuation and for each period, so that one does not shift another.
constexpr quint64 kValuationStream = 0x5641'4C55'4154'494FULL;
// The period is added to this constant before the XOR with the seed, which gives each period its
// own stream.
constexpr quint64 kPeriodStream = 0x464C'4F57'0000'0000ULL;

// Roughly normal, mean 0, spread 1.
double bell(DemoRandom& random) {
    // Every call takes four draws from the stream, so adding or removing a call shifts the figures
    // of all later stocks.
    return (random.unit() + random.unit() + random.unit() + random.unit() - 2.0) * 1.7;
}

double round2(double value) {
    // Rounds to two decimals, for example 3.14159 to 3.14; the figures are stored already rounded.
    return std::round(value * 100.0) / 100.0;
}

// The daily price limit: 20% on the growth boards, 10% elsewhere.
double dailyLimit(const DemoStock& stock) {
    // Codes starting with 688 or 300 get 20; every other code gets 10.
    return stock.code.startsWith(QLatin1String("688")) ||
                   stock.code.startsWith(QLatin1String("300"))
               ? 20.0
               : 10.0;
}

} // namespace

std::vector<StockFlow> makeStockFlows(const std::vector<DemoStock>& stocks, quint64 seed,
                                      int period) {
    // This stream ignores period, which is why the valuation figures match across periods.
    DemoRandom valuation(seed ^ kValuationStream);
    DemoRandom random(seed ^ (kPeriodStream + static_cast<quint64>(period)));
    // A period of 0 or below counts as one day, which keeps the square roots and clamp bounds
    // meaningful.
    const double days = std::max(1, period);
    std::vector<StockFlow> flows;
    flows.reserve(stocks.size());
    for (std::size_t i = 0; i < stocks.size(); ++i) {
        const DemoStock& stock = stocks[i];
        StockFlow flow;
        flow.stock = static_cast<int>(i);

        // Each stock takes the valuation draws in a fixed order: price, the loss chance, one EPS
        // magnitude, then P/B.
        const double price = valuation.logBetween(2.5, 180);
        flow.earningsPerShare = valuation.chance(0.12) ? -valuation.logBetween(0.01, 1.5)
                                                       : valuation.logBetween(0.02, 4.0);
        // P/E is computed from the unrounded EPS before EPS itself is rounded, and a loss-making
        // EPS gives a negative P/E.
        flow.priceEarnings = round2(price / flow.earningsPerShare);
        flow.earningsPerShare = round2(flow.earningsPerShare);
        flow.priceBook = round2(valuation.logBetween(0.5, 14));

        const double limit = dailyLimit(stock);
        const double trend = bell(random);
        // The change grows with the square root of the days and is clamped between -0.6 × limit ×
        // days and limit × days. For a 10% stock over 5 days with trend 1, this gives 10 × 0.28 ×
        // √5 ≈ 6.26, inside the bounds -30 and 50.
        flow.changePercent = round2(
            std::clamp(trend * limit * 0.28 * std::sqrt(days), -limit * days * 0.6, limit * days));
        // Money follows the price, with noise: most rising stocks draw money, not all.
        const double pull = 0.7 * trend + 0.5 * bell(random);
        flow.relativeInflow = round2(pull * 0.35 * std::sqrt(days));
        // The rounded relative inflow is used here, so the two figures agree. A float cap of 1e9
        // with relativeInflow 0.42 gives 4,200,000.
        flow.inflow = std::round(stock.floatCap * flow.relativeInflow / 100.0);
        // exp keeps the ratio positive: it is above 1 when pull is positive and below 1 when pull
        // is negative.
        flow.bidAskRatio = round2(std::exp(pull * 0.25));
        // tanh keeps momentum strictly between -90 and 90.
        flow.momentum = round2(90.0 * std::tanh(0.8 * pull + 0.3 * bell(random)));
        const double mainShare = 15 + 45 * random.unit(); // the main holders' share, in %
        flow.mainShareChange = round2(pull * 0.6 * std::sqrt(days));
        // A change of 0.6 points on a main share of 30% gives a growth of 2.0%.
        flow.mainShareGrowth = round2(flow.mainShareChange / mainShare * 100.0);
        flows.push_back(flow);
    }
    return flows;
}

std::vector<IndustryFlow> sumIndustryFlows(const std::vector<DemoStock>& stocks,
                                           const std::vector<StockFlow>& flows) {
    struct Sum {
        IndustryFlow flow;
        double floatCap = 0;
        double weightedRatio = 0;
        int count = 0;
    };
    // The map keeps sectors in ascending plate order, so the stable sort below breaks ties in
    // inflow by plate.
    std::map<int, Sum> sums;
    for (const StockFlow& stockFlow : flows) {
        const DemoStock& stock = stocks[static_cast<std::size_t>(stockFlow.stock)];
        // Stocks with a negative plate belong to no sector and are left out of every sum.
        if (stock.plate < 0)
            continue;
        Sum& sum = sums[stock.plate];
        sum.flow.plate = stock.plate;
        sum.flow.inflow += stockFlow.inflow;
        sum.flow.momentum += stockFlow.momentum;
        sum.flow.mainShareChange += stockFlow.mainShareChange;
        sum.flow.mainShareGrowth += stockFlow.mainShareGrowth;
        sum.floatCap += stock.floatCap;
        sum.weightedRatio += stockFlow.bidAskRatio * stock.floatCap;
        sum.count += 1;
    }
    std::vector<IndustryFlow> industries;
    for (auto& [plate, sum] : sums) {
        IndustryFlow flow = sum.flow;
        // The summed inflow is set against the summed float cap: 5e6 over 1e9 gives 0.5.
        flow.inflowPercent = round2(flow.inflow / sum.floatCap * 100.0);
        // Each stock's ratio is weighted by its float cap, so large stocks dominate the sector's
        // ratio.
        flow.bidAskRatio = round2(sum.weightedRatio / sum.floatCap);
        // count is at least 1, since a map entry is only created when a stock is added to it.
        flow.momentum = round2(flow.momentum / sum.count);
        flow.mainShareChange = round2(flow.mainShareChange / sum.count);
        flow.mainShareGrowth = round2(flow.mainShareGrowth / sum.count);
        industries.push_back(flow);
    }
    std::stable_sort(
        industries.begin(), industries.end(),
        [](const IndustryFlow& a, const IndustryFlow& b) { return a.inflow > b.inflow; });
    return industries;
}

} // namespace tamso
