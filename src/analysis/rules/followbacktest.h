#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace tamso {

// What copying a manager's disclosed holdings would have earned, trading only on what a follower
// could know on each day (docs/analysis.md, "Following a manager"). Plain data in, table rows
// out: nothing here reads files or knows how the market was stored.

// A trading day of the follower's calendar: a day of the index, with the index's close.
struct FollowCalendarDay {
    int date = 0; // yyyymmdd
    double index = 0;
};

// One stock's total-return price P = close × 复权因子 on the calendar's days, from calendar day
// firstDay on: the P of its last trading day on or before each (the reader's rule for a day
// without a price). After the last one given the stock keeps it; before firstDay it has none.
struct FollowStockPrices {
    std::size_t firstDay = 0;
    std::span<const double> returnPrices;

    // P on calendar day; 0 when the stock has no price by then.
    double on(std::size_t day) const {
        if (returnPrices.empty() || day < firstDay)
            return 0;
        return returnPrices[std::min(day - firstDay, returnPrices.size() - 1)];
    }
};

// A disclosed list: all rows of one stock, report period and announcement, of any holder.
struct FollowListKey {
    int period = 0;    // 报告期
    int announced = 0; // 公告日
};

// A row of a manager in a list (rows of one list are added: a manager's products count as one).
struct FollowHolding {
    int stock = 0; // index into FollowMarket::stocks
    int period = 0;
    int announced = 0;
    double shares = 0; // 持股数
    // The unadjusted close of the stock's last trading day on or before period (0: none).
    double periodClose = 0;
};

struct FollowManager {
    int smID = 0;
    int firstTime = 0; // T_smPHB's FirstTime
    std::vector<FollowHolding> holdings;
};

struct FollowMarket {
    int asOf = 0; // D
    std::vector<FollowCalendarDay>
        calendar; // the index's days by ascending date (later ones unused)
    std::vector<FollowStockPrices> stocks;
    std::vector<std::vector<FollowListKey>> lists; // per stock, its lists (any order)
};

// A row of T_smFollow.
struct FollowValueRow {
    int smID = 0;
    int date = 0;
    double value = 0;      // V(t), 1 at the start
    double indexValue = 0; // I(t) / I(start)
};

// The row of T_smFollowSum; rates in hundredths of a percent.
struct FollowSummaryRow {
    int smID = 0;
    int startDate = 0;
    int totalRate = 0;
    int yearRate = 0;
    int maxDrawdown = 0;
    int indexRate = 0;
    int trades = 0;
};

struct FollowTables {
    std::vector<FollowValueRow> values; // by smID, then date
    std::vector<FollowSummaryRow> summaries;
};

inline constexpr double kDefaultFollowCost = 0.001;

// Backtests one manager and appends its rows to tables (nothing when no trading day after its
// FirstTime is on or before D). cost is the share of the traded value paid per trade.
void backtestFollower(const FollowMarket& market, const FollowManager& manager, double cost,
                      FollowTables& tables);

} // namespace tamso
