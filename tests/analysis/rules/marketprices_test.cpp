#include "analysis/rules/marketprices.h"
#include "analysis/rules/rawmarket.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamso {
namespace {

// g at any date is the product over the events up to it, however the dates are walked.
TEST(MarketPrices, ShareFactorMultipliesTheBonusesUpToTheDate) {
    const std::vector<BonusEvent> bonus = {{20250701, 10}, {20250801, 3}, {20250801, 2}};
    ShareFactorWalk walk(bonus);
    EXPECT_EQ(walk.at(20250630), 1.0);
    EXPECT_EQ(walk.at(20250701), 2.0);
    EXPECT_EQ(walk.at(20250731), 2.0);
    EXPECT_EQ(walk.at(20250801), 2.0 * 1.3 * 1.2);
    EXPECT_EQ(ShareFactorWalk().at(20991231), 1.0);
    const StockPriceSummary summary;
    const std::vector<QuarterPrices> quarters;
    const StockPrices prices(summary, quarters, bonus);
    EXPECT_EQ(prices.shareFactor(20250801), 2.0 * 1.3 * 1.2);
    EXPECT_EQ(prices.shareFactor(20250101), 1.0);
}

// The quarter sums of the worked example's 600002: Q takes g, P the 复权因子; a quarter without
// a trading day takes the last day before it.
TEST(MarketPrices, QuarterMeansFromTheDaysSums) {
    const std::vector<BonusEvent> bonus = {{20250701, 10}};
    struct Day {
        int date;
        double close;
        double factor;
    };
    const Day days[] = {{20250102, 20, 1}, {20250331, 20, 1}, {20250401, 22, 1},
                        {20250630, 24, 1}, {20250701, 12, 2}, {20250930, 13, 2}};
    std::vector<QuarterPrices> quarters = {{1, 1, 1, 1, 1, 1, 1}}; // another stock's quarter
    StockPriceSummary summary;
    summary.quarterBegin = quarters.size();
    ShareFactorWalk g(bonus);
    for (const Day& day : days)
        addDayToQuarters(quarters, summary.quarterBegin,
                         dayPrices(day.date, day.close, g.at(day.date), day.factor));
    summary.quarterEnd = quarters.size();
    summary.firstDate = days[0].date;
    ASSERT_EQ(summary.quarterEnd - summary.quarterBegin, 3U);
    const StockPrices prices(summary, quarters, bonus);
    double meanQ = 0;
    double meanP = 0;
    prices.quarterMeans(20250630, meanQ, meanP);
    EXPECT_EQ(meanQ, 23.0);
    EXPECT_EQ(meanP, 23.0);
    prices.quarterMeans(20250930, meanQ, meanP);
    EXPECT_EQ(meanQ, 25.0); // (12 × 2 + 13 × 2) / 2
    EXPECT_EQ(meanP, 25.0);
    EXPECT_EQ(prices.close(20250930), 13.0);
    prices.quarterMeans(20251231, meanQ, meanP); // no day in the quarter: the last day's
    EXPECT_EQ(meanQ, 26.0);
    EXPECT_TRUE(summary.hasPriceBy(20250102));
    EXPECT_FALSE(summary.hasPriceBy(20250101));
    EXPECT_FALSE(StockPriceSummary().hasPriceBy(20991231));
}

} // namespace
} // namespace tamso
