// The copy-portfolio backtest on plain data: docs/analysis.md's worked example with its arithmetic
// written out here, and the cases its formulas leave open.
#include "analysis/rates.h"
#include "analysis/rules/currentlist.h"
#include "analysis/rules/followbacktest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <tuple>

namespace tamso {
namespace {

struct PriceDay {
    int date;
    double close;
    double factor;
};

// Owns the arrays the market's spans point into.
class MarketBuilder {
public:
    explicit MarketBuilder(int asOf, std::vector<FollowCalendarDay> calendar) {
        m_market.asOf = asOf;
        m_market.calendar = std::move(calendar);
    }
    // The stock's P on the calendar's days as the reader gives it: the last price on or before
    // each, from the first calendar day it has one.
    int addStock(std::initializer_list<PriceDay> days) {
        StockDays& stock = m_days.emplace_back();
        const std::vector<PriceDay> rows(days);
        std::size_t next = 0;
        std::size_t firstDay = 0;
        for (const FollowCalendarDay& day : m_market.calendar) {
            for (; next < rows.size() && rows[next].date <= day.date; ++next) {
                if (stock.returnPrices.empty() && next == 0)
                    firstDay = static_cast<std::size_t>(&day - m_market.calendar.data());
                m_lastPrice = rows[next].close * rows[next].factor;
            }
            if (next > 0)
                stock.returnPrices.push_back(m_lastPrice);
        }
        m_market.stocks.push_back({firstDay, stock.returnPrices});
        m_market.lists.emplace_back();
        return static_cast<int>(m_market.stocks.size() - 1);
    }
    // A list of another holder (the manager's own rows add their lists themselves).
    void addList(int stock, int period, int announced) {
        m_market.lists[static_cast<std::size_t>(stock)].push_back({period, announced});
    }
    const FollowMarket& market() const { return m_market; }

private:
    struct StockDays {
        std::vector<double> returnPrices;
    };
    double m_lastPrice = 0;
    std::deque<StockDays> m_days;
    FollowMarket m_market;
};

FollowTables backtest(const FollowMarket& market, const FollowManager& manager,
                      double cost = kDefaultFollowCost) {
    FollowTables tables;
    backtestFollower(market, manager, cost, tables);
    return tables;
}

// The worked example of docs/analysis.md ("Following a manager").
TEST(FollowBacktest, WorkedExample) {
    MarketBuilder builder(20250425, {{20240329, 1000},
                                     {20240422, 1000},
                                     {20240426, 1010},
                                     {20240430, 1020},
                                     {20240513, 1000},
                                     {20240628, 1050},
                                     {20240821, 1100},
                                     {20240905, 1090},
                                     {20241231, 1080},
                                     {20250110, 1100},
                                     {20250401, 1150},
                                     {20250425, 1200}});
    // 600001 has no row on 20240628 (suspended): it keeps 9.
    const int a = builder.addStock({{20240329, 10, 1},
                                    {20240422, 10, 1},
                                    {20240426, 11, 1},
                                    {20240430, 12, 1},
                                    {20240513, 9, 1},
                                    {20240821, 12, 1},
                                    {20240905, 11, 1},
                                    {20241231, 8, 1},
                                    {20250110, 9, 1},
                                    {20250401, 9, 1},
                                    {20250425, 9, 1}});
    // 600002: 10 per 10 bonus shares on 20240603 (the close halves, 复权因子 doubles).
    const int b = builder.addStock({{20240329, 20, 1},
                                    {20240422, 20, 1},
                                    {20240426, 20, 1},
                                    {20240430, 22, 1},
                                    {20240513, 18, 1},
                                    {20240603, 10, 2},
                                    {20240628, 11, 2},
                                    {20240821, 12, 2},
                                    {20240905, 12.5, 2},
                                    {20241231, 13, 2},
                                    {20250110, 12, 2},
                                    {20250401, 12.5, 2},
                                    {20250425, 12, 2}});
    const FollowManager manager{
        7,
        20240420,
        {{a, 20240331, 20240420, 1000, 10},
         {b, 20240331, 20240425, 500, 20},
         {b, 20240331, 20240510, 1000, 20}, // a correction: 1500 shares,
         {b, 20240331, 20240510, 500, 20},  // in two products
         {b, 20240630, 20240820, 3000, 11},
         {b, 20240331, 20240901, 1000, 20}}}; // an older period re-announced
    const FollowTables tables = backtest(builder.market(), manager);

    const double k = 0.001;
    // 20240422, the start: V = 1 in cash; buy 600001 with all of it.
    double unitsA = (1 - k * 1) / 10;
    double unitsB = 0;
    // 20240426: 600002's list (500 × 20) beside 600001's (1000 × 10): half and half.
    const double v0426 = unitsA * 11;
    double traded = (v0426 - 0.5 * v0426) + 0.5 * v0426;
    unitsA = 0.5 * (v0426 - k * traded) / 11;
    unitsB = 0.5 * (v0426 - k * traded) / 20;
    const double v0430 = unitsA * 12 + unitsB * 22;
    // 20240513: the correction (1500 × 20 against 1000 × 10): a quarter and three quarters.
    const double v0513 = unitsA * 9 + unitsB * 18;
    traded = std::abs(0.25 * v0513 - unitsA * 9) + std::abs(0.75 * v0513 - unitsB * 18);
    unitsA = 0.25 * (v0513 - k * traded) / 9;
    unitsB = 0.75 * (v0513 - k * traded) / 18;
    const double v0628 = unitsA * 9 + unitsB * 11 * 2;
    // 20240821: 3000 shares × the close 11 of 20240628 (not 1500 units × 11) against 10000.
    const double v0821 = unitsA * 12 + unitsB * 24;
    traded = std::abs(10.0 / 43 * v0821 - unitsA * 12) + std::abs(33.0 / 43 * v0821 - unitsB * 24);
    unitsA = 10.0 / 43 * (v0821 - k * traded) / 12;
    unitsB = 33.0 / 43 * (v0821 - k * traded) / 24;
    // 20240905: the re-announced 20240331 list of 600002 does not replace its 20240630 one.
    const double v0905 = unitsA * 11 + unitsB * 25;
    // 20241231: 600001's 20240331 list is no longer current; all goes to 600002.
    const double v1231 = unitsA * 8 + unitsB * 26;
    traded = unitsA * 8 + (v1231 - unitsB * 26);
    unitsB = (v1231 - k * traded) / 26;
    const double v0110 = unitsB * 24;
    // 20250401: 600002's 20240630 list is stale too: sell everything, hold cash.
    const double v0401 = unitsB * 25;
    const double v0425 = v0401 - k * v0401;

    const std::vector<std::tuple<int, double, double>> expected = {
        {20240422, 1, 1},        {20240430, v0430, 1.02}, {20240513, v0513, 1.0},
        {20240628, v0628, 1.05}, {20240821, v0821, 1.1},  {20240905, v0905, 1.09},
        {20241231, v1231, 1.08}, {20250110, v0110, 1.1},  {20250425, v0425, 1.2}};
    ASSERT_EQ(tables.values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const FollowValueRow& row = tables.values[i];
        EXPECT_EQ(row.smID, 7);
        EXPECT_EQ(row.date, std::get<0>(expected[i]));
        EXPECT_NEAR(row.value, std::get<1>(expected[i]), 1e-12);
        EXPECT_NEAR(row.indexValue, std::get<2>(expected[i]), 1e-12);
    }
    // The figures docs/analysis.md shows.
    EXPECT_NEAR(v0430, 1.202591205, 1e-9);
    EXPECT_NEAR(v0513, 0.943110945, 1e-9);
    EXPECT_NEAR(v0425, 1.190566208, 1e-9);

    ASSERT_EQ(tables.summaries.size(), 1u);
    const FollowSummaryRow& sum = tables.summaries[0];
    EXPECT_EQ(sum.smID, 7);
    EXPECT_EQ(sum.startDate, 20240422);
    EXPECT_EQ(sum.totalRate, rateOf(v0425 - 1));
    EXPECT_EQ(sum.totalRate, 1906);
    EXPECT_EQ(sum.yearRate, 1890); // 368 days: 1.1906^(365.25 / 368) − 1 = 0.18905
    EXPECT_EQ(sum.maxDrawdown, rateOf(1 - v0513 / v0430));
    EXPECT_EQ(sum.maxDrawdown, 2158);
    EXPECT_EQ(sum.indexRate, 2000);
    EXPECT_EQ(sum.trades, 6);
}

TEST(FollowBacktest, OldestCurrentPeriod) {
    const std::pair<int, int> cases[] = {
        {20250429, 20240930}, {20250331, 20240930}, {20250330, 20240630},
        {20250101, 20240630}, {20241231, 20240630}, {20241230, 20240331},
    };
    for (const auto& [date, oldest] : cases)
        EXPECT_EQ(oldestCurrentPeriod(date), oldest) << date;
}

TEST(FollowBacktest, YearRateAsTheRanking) {
    EXPECT_EQ(yearRateOf(1234, 364), 1234);
    EXPECT_EQ(yearRateOf(2100, 730), rateOf(std::pow(1.21, 365.25 / 730) - 1));
    EXPECT_EQ(yearRateOf(-10000, 800), -10000);
    EXPECT_EQ(yearRateOf(-12000, 800), -10000);
}

// One stock, two calendar months; each case a manager with its lists.
class FollowCases : public ::testing::Test {
protected:
    FollowCases()
        : builder(20240610, {{20240410, 100}, {20240415, 100}, {20240430, 110}, {20240603, 120}}) {
        stock = builder.addStock({{20231229, 10, 1},
                                  {20240329, 10, 1},
                                  {20240410, 10, 1},
                                  {20240415, 10, 1},
                                  {20240430, 20, 1},
                                  {20240603, 40, 1}});
        other = builder.addStock({{20240329, 5, 1}, {20240430, 5, 1}, {20240603, 5, 1}});
    }
    MarketBuilder builder;
    int stock = 0;
    int other = 0;
};

TEST_F(FollowCases, NoTradingDayAfterFirstTimeGivesNoRows) {
    const FollowTables tables =
        backtest(builder.market(), {1, 20240603, {{stock, 20240331, 20240603, 100, 10}}});
    EXPECT_TRUE(tables.values.empty());
    EXPECT_TRUE(tables.summaries.empty());
}

TEST_F(FollowCases, NothingCurrentStaysInCash) {
    // A list of 20230331 is not current in 2024, nor a list of a day that is not a quarter end.
    const FollowTables tables = backtest(
        builder.market(),
        {2, 20240409, {{stock, 20230331, 20240409, 100, 10}, {other, 20240315, 20240409, 100, 5}}});
    ASSERT_EQ(tables.values.size(), 3u); // start, end of April, D
    for (const FollowValueRow& row : tables.values)
        EXPECT_EQ(row.value, 1);
    EXPECT_EQ(tables.values[2].indexValue, 1.2);
    ASSERT_EQ(tables.summaries.size(), 1u);
    EXPECT_EQ(tables.summaries[0].trades, 0);
    EXPECT_EQ(tables.summaries[0].totalRate, 0);
    EXPECT_EQ(tables.summaries[0].maxDrawdown, 0);
    EXPECT_EQ(tables.summaries[0].indexRate, 2000);
}

TEST_F(FollowCases, AStockWithoutACloseByItsPeriodIsLeftOut) {
    const FollowTables tables = backtest(
        builder.market(),
        {8, 20240409, {{stock, 20240331, 20240409, 100, 0}, {other, 20240331, 20240409, 100, 5}}},
        0);
    ASSERT_EQ(tables.values.size(), 3u);
    EXPECT_DOUBLE_EQ(tables.values[1].value, 1); // all in the other stock, whose price stays 5
    EXPECT_EQ(tables.summaries[0].trades, 1);
}

TEST_F(FollowCases, AListIsKnownTheDayAfterItsAnnouncement) {
    // Announced on 20240410, a trading day: bought on 20240415 at 10, not on 20240410.
    const FollowTables tables =
        backtest(builder.market(), {3, 20240409, {{stock, 20240331, 20240410, 100, 10}}}, 0);
    ASSERT_EQ(tables.values.size(), 3u);
    EXPECT_EQ(tables.values[0].date, 20240410);
    EXPECT_DOUBLE_EQ(tables.values[1].value, 2);
    EXPECT_DOUBLE_EQ(tables.values[2].value, 4);
    EXPECT_EQ(tables.summaries[0].trades, 1);
}

TEST_F(FollowCases, WeightsSumToOneAndFollowTheDisclosedValue) {
    // 100 × 10 and 600 × 5: a quarter and three quarters of V at the start, no cost.
    const FollowTables tables = backtest(
        builder.market(),
        {4, 20240401, {{stock, 20240331, 20240401, 100, 10}, {other, 20240331, 20240401, 600, 5}}},
        0);
    ASSERT_EQ(tables.values.size(), 3u);
    EXPECT_DOUBLE_EQ(tables.values[1].value, 0.25 * 2 + 0.75); // 600001 doubled by 20240430
    EXPECT_DOUBLE_EQ(tables.values[2].value, 0.25 * 4 + 0.75);
}

TEST_F(FollowCases, LeavingTheListIsASale) {
    // Another holder's list of the stock for 20240331, announced 20240420 without the manager:
    // the manager left; sold on 20240430 at 20 (cost 1 % of 2 out of 2).
    builder.addList(stock, 20240331, 20240420);
    const FollowTables tables =
        backtest(builder.market(), {5, 20240409, {{stock, 20231231, 20240409, 100, 10}}}, 0.01);
    ASSERT_EQ(tables.values.size(), 3u);
    EXPECT_DOUBLE_EQ(tables.values[0].value, 1);
    EXPECT_DOUBLE_EQ(tables.values[1].value, 0.99 * 2);
    EXPECT_DOUBLE_EQ(tables.values[2].value, 0.99 * 2 - 0.01 * 0.99 * 2);
    EXPECT_EQ(tables.summaries[0].trades, 2);
}

TEST_F(FollowCases, TheSameTargetAgainIsNoTrade) {
    // Re-announced unchanged: the weights are the same, nothing is traded.
    const FollowTables tables =
        backtest(builder.market(),
                 {6,
                  20240401,
                  {{stock, 20240331, 20240401, 100, 10}, {stock, 20240331, 20240420, 100, 10}}});
    EXPECT_EQ(tables.summaries[0].trades, 1);
}

} // namespace
} // namespace tamso
