/*
 * Builds the shared market view that the follow rules backtest on, then runs one backtest per
 * manager into a single set of tables. The calendar is the index's days and closes. Each stock's
 * daily return prices are a span pointing into market's storage, so follow must not outlive
 * market. Rows are walked stock by stock: each run adds the stock's list keys and, for rows that
 * have an smID, a holding priced at the period's close. Every smID that smIdOf gives must be below
 * firstTimes.size(), because one manager is made per entry.
 */
#include "analysis/followers.h"

#include "analysis/marketprices.h"

#include <algorithm>
#include <tuple>

namespace tamso {

namespace {

// A stock with no daily prices gets an empty value. Any other stock gets its first day and a view
// of its run inside its part of dailyReturnPrices, with no copy made.
FollowStockPrices pricesOnIndexDays(const RawMarket& market, std::size_t stock) {
    const StockPriceSummary& summary = market.priceSummaries[stock];
    if (summary.dailyCount == 0)
        return {};
    return {summary.dailyFirstDay,
            std::span<const double>(market.dailyReturnPrices[summary.dailyPart])
                .subspan(summary.dailyBegin, summary.dailyCount)};
}

} // namespace

FollowTables backtestManagers(const RawMarket& market, std::span<const HolderRow> rows,
                              const std::function<int(const HolderRow&)>& smIdOf,
                              const std::vector<int>& firstTimes, int asOf, double cost) {
    FollowMarket follow;
    follow.asOf = asOf;
    const PriceSeries index = market.index.series(0);
    follow.calendar.reserve(index.dates.size());
    for (std::size_t i = 0; i < index.dates.size(); ++i)
        follow.calendar.push_back({index.dates[i], index.closes[i]});
    follow.stocks.reserve(market.stocks.size());
    for (std::size_t stock = 0; stock < market.stocks.size(); ++stock)
        follow.stocks.push_back(pricesOnIndexDays(market, stock));
    follow.lists.resize(market.stocks.size());

    std::vector<FollowManager> managers(firstTimes.size());
    for (std::size_t smID = 0; smID < managers.size(); ++smID) {
        managers[smID].smID = static_cast<int>(smID);
        managers[smID].firstTime = firstTimes[smID];
    }
    // Each stock's rows must sit together: the inner loop takes the run that shares
    // rows[first].stock, so the stock's prices are built once for the whole run.
    for (std::size_t first = 0; first < rows.size();) {
        const auto stock = static_cast<std::size_t>(rows[first].stock);
        const StockPrices prices(market.priceSummaries[stock], market.quarters,
                                 market.bonus[stock]);
        std::vector<FollowListKey>& lists = follow.lists[stock];
        std::size_t last = first;
        for (; last < rows.size() && rows[last].stock == rows[first].stock; ++last) {
            const HolderRow& row = rows[last];
            lists.push_back({row.period, row.announced});
            // A row whose smID is -1 only adds its list key.
            if (const int smID = smIdOf(row); smID >= 0)
                managers[static_cast<std::size_t>(smID)].holdings.push_back(
                    {row.stock, row.period, row.announced, row.shares, prices.close(row.period)});
        }
        const auto key = [](const FollowListKey& list) {
            return std::tie(list.period, list.announced);
        };
        // Sorting by (period, announced) and then removing equal neighbours leaves one key per
        // list. For example, ten holders of one list, all with 20231231 and 20240120, give a
        // single key.
        std::sort(lists.begin(), lists.end(),
                  [&](const FollowListKey& a, const FollowListKey& b) { return key(a) < key(b); });
        lists.erase(std::unique(lists.begin(), lists.end(),
                                [&](const FollowListKey& a, const FollowListKey& b) {
                                    return key(a) == key(b);
                                }),
                    lists.end());
        first = last;
    }

    // Managers are run in smID order, and each one adds to the same tables.
    FollowTables tables;
    for (const FollowManager& manager : managers)
        backtestFollower(follow, manager, cost, tables);
    return tables;
}

} // namespace tamso
