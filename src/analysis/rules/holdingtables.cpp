/*
 * Numbers the private funds' managers and walks each stock's disclosed holder lists in period
 * order to build the analysis tables. numberManagers gives each manager with a private row an smID
 * by sorting on GBK name, and finds its earliest announcement. computeTables then runs one
 * HoldingWalk over all stocks. For each stock the walk sums each manager's rows per period into a
 * Position, turns the change since the previous period into a history row, and costs buys and
 * sales at quarter means. It then closes the stock into records, recent holdings and pool rows
 * while adding to per-manager totals, and finally emits ranking rows and reference records in smID
 * order.
 */
#include "analysis/rules/holdingtables.h"

#include "analysis/rules/currentlist.h"
#include "analysis/rules/fundtables.h"
#include "analysis/rules/marketprices.h"
#include "analysis/rules/ranking.h"
#include "analysis/rules/rates.h"
#include "analysis/rules/referencerecords.h"

#include <algorithm>
#include <array>

namespace tamso {

namespace {

// One manager's holding of the stock being analysed, over its disclosed periods.
struct Position {
    // Share counts are divided by the period's share factor before they land here, so bonus shares
    // do not look like buying: 1000 shares at factor 1 and 2000 shares after a 10-per-10 bonus
    // (factor 1 + 10/10 = 2) are 1000 units both times.
    double units = 0;         // U at the previous disclosed period (0: absent there)
    double bought = 0;        // B
    double invested = 0;      // M
    // Buys valued at the quarter mean of P. finishStock divides what was returned by this, and
    // divides it by bought to get the cost price CP.
    double buyReturnCost = 0; // Σ buys ΔU × AP  (= IP)
    double buyIndexCost = 0;  // Σ buys ΔU × AI
    double proceeds = 0;      // RP
    // Disclosed periods at which the manager was listed; finishStock counts each as three toward
    // the record's HoldTime.
    int appearances = 0;
    HoldingChange lastChange = HoldingChange::Unchanged;
    // Cleared at the start of every period, so a manager missing from that period's list reads as
    // having left.
    bool present = false; // at the period being walked
    // Units and raw shares summed over all of the manager's rows in the current period; they are
    // only meaningful while present is set.
    double currentUnits = 0;
    double currentShares = 0;
};

// run sizes m_totals, m_plates and m_slot before any stock is walked, and the private steps index
// those vectors by smID and stock.
class HoldingWalk {
public:
    HoldingWalk(const RawMarket& market, const std::vector<HolderRow>& rows,
                const ManagerNumbers& managers)
        : m_market(market)
        , m_asOf(market.asOf)
        , m_rows(rows)
        , m_managers(managers)
        , m_index(market.index.series(0)) {}

    AnalysisResult run(const std::vector<StockRows>& stocks) {
        AnalysisResult result;
        result.asOf = m_asOf;
        const std::vector<int>& ordered = m_managers.managers;
        // Totals are indexed by smID and seeded with each manager's first announcement, which
        // rankingRow needs for the yearly rate.
        m_totals.assign(ordered.size(), ManagerTotals{});
        for (std::size_t smID = 0; smID < ordered.size(); ++smID)
            m_totals[smID].firstTime = m_managers.firstTimes[smID];
        const std::vector<QByteArray> sectors = sortedSectors(m_market.stocks);
        m_plates = plateIds(m_market.stocks, sectors);
        // All slots start at -1. analyseStock restores that after each stock by resetting only the
        // smIDs it touched, so no pass over every manager is needed per stock.
        m_slot.assign(ordered.size(), -1);

        for (const StockRows& stock : stocks)
            analyseStock(stock.begin, stock.end, result);
        std::vector<QByteArray> managerNamesGbk;
        // Ranking rows and holder names go out in smID order, the GBK-name order numberManagers
        // chose, so ranking row i and holder record i name the same manager.
        for (std::size_t smID = 0; smID < ordered.size(); ++smID) {
            const auto manager = static_cast<std::size_t>(ordered[smID]);
            result.ranking.push_back(rankingRow(static_cast<int>(smID), m_market.managers[manager],
                                                m_totals[smID], m_asOf));
            managerNamesGbk.push_back(m_market.managersGbk[manager]);
        }
        result.codeRecords = codeRecords(m_market.stocks);
        result.sectorRecords = sectorRecords(sectors);
        result.holderRecords = holderRecords(managerNamesGbk);
        orderByFund(result);
        // Preferences and period totals are built only after every stock has added its records and
        // history rows.
        result.preferences = sectorPreferences(result.records);
        result.periods = periodTotals(result.history);
        return result;
    }

private:
    int smIdOf(const HolderRow& row) const { return m_managers.smIdOf(m_market, row); }

    // Finds or creates the position of smID for the current stock. A new position is appended and
    // its smID is pushed onto m_touched at the same index, which is how walkPeriod and finishStock
    // learn each position's smID.
    Position& position(int smID) {
        int& slot = m_slot[static_cast<std::size_t>(smID)];
        if (slot < 0) {
            slot = static_cast<int>(m_positions.size());
            m_positions.emplace_back();
            m_touched.push_back(smID);
        }
        return m_positions[static_cast<std::size_t>(slot)];
    }

    // Formulas 4 and 6: the units of each manager at each disclosed period of the stock whose rows
    // are [begin, end), and their changes.
    void analyseStock(std::size_t begin, std::size_t end, AnalysisResult& result) {
        // All rows in [begin, end) belong to one stock, and each period's rows are contiguous;
        // periods must ascend, since each period is compared with the one walked before it.
        const int stock = m_rows[begin].stock;
        const StockPrices prices(m_market.priceSummaries[static_cast<std::size_t>(stock)],
                                 m_market.quarters,
                                 m_market.bonus[static_cast<std::size_t>(stock)]);
        // Positions restart for each stock; the slot mappings were already reset at the end of the
        // previous stock.
        m_positions.clear();
        m_touched.clear();
        int lastPeriod = 0;
        double lastPercent = 0;
        for (std::size_t first = begin; first < end;) {
            const int period = m_rows[first].period;
            std::size_t last = first;
            double percent = 0;
            const double factor = prices.shareFactor(period);
            for (Position& p : m_positions)
                p.present = false;
            for (; last < end && m_rows[last].period == period; ++last) {
                const HolderRow& row = m_rows[last];
                // Only private funds' rows count, both for positions and for the listed percentage
                // summed into percent.
                if (!m_market.isPrivate(row))
                    continue;
                Position& p = position(smIdOf(row));
                // A manager can appear in several rows of one period; the first row resets the
                // sums and later rows add to them.
                if (!p.present) {
                    p.present = true;
                    p.currentUnits = 0;
                    p.currentShares = 0;
                }
                p.currentUnits += row.shares / factor;
                p.currentShares += row.shares;
                percent += row.percent;
            }
            walkPeriod(stock, period, prices, factor, result);
            lastPeriod = period;
            // The last period and its percentage are kept for the pool rows that finishStock
            // writes.
            lastPercent = percent;
            first = last;
        }
        finishStock(stock, lastPeriod, lastPercent, prices, result);
        // Returns the touched slots to -1 so the next stock starts with no positions mapped.
        for (const int smID : m_touched)
            m_slot[static_cast<std::size_t>(smID)] = -1;
    }

    // Formulas 6 and 13: moves every position of the stock from the previous disclosed period to
    // period, with its history row.
    void walkPeriod(int stock, int period, const StockPrices& prices, double factor,
                    AnalysisResult& result) {
        // A change of at most 1.5 shares, expressed in units at this period's factor, counts as
        // Unchanged; with factor 2 the threshold is 0.75 units.
        const double epsilon = 1.5 / factor;
        double meanQ = 0;
        double meanP = 0;
        // Trades are valued at means over the period's quarter: Q for money invested, P for total
        // return, and the index mean for the comparison with the market.
        prices.quarterMeans(period, meanQ, meanP);
        const double meanI = m_index.quarterMean(period);
        const double close = prices.close(period);
        for (std::size_t i = 0; i < m_positions.size(); ++i) {
            Position& p = m_positions[i];
            const int smID = m_touched[i];
            const double now = p.present ? p.currentUnits : 0;
            // A manager listed neither now nor at the previous period gives no history row.
            if (!p.present && p.units == 0)
                continue;
            double change = now - p.units;
            HoldingChange kind = HoldingChange::Unchanged;
            // Zero previous units means the manager was not listed last period, so being listed
            // now is New, even after an earlier exit.
            if (p.units == 0) {
                kind = HoldingChange::New;
            } else if (!p.present) {
                kind = HoldingChange::Left;
            } else if (change > epsilon) {
                kind = HoldingChange::Added;
            } else if (change < -epsilon) {
                kind = HoldingChange::Reduced;
            } else {
                // Changes within epsilon are zeroed, so neither the history row nor the costs
                // record a trade.
                change = 0;
            }
            if (kind == HoldingChange::New || kind == HoldingChange::Added) {
                p.bought += change;
                p.invested += change * meanQ;
                p.buyReturnCost += change * meanP;
                p.buyIndexCost += change * meanI;
            } else if (kind == HoldingChange::Reduced || kind == HoldingChange::Left) {
                // change is negative here, so proceeds grow; for Left it is the whole previous
                // holding.
                p.proceeds += -change * meanP;
            }
            p.lastChange = kind;
            if (p.present)
                ++p.appearances;
            // Shares and value come from the raw listing at this period's close; change is turned
            // back from units into shares with the factor.
            result.history.push_back({smID, stock, period, kind, p.present ? p.currentShares : 0,
                                      p.present ? p.currentShares * close : 0, change * factor});
            // The current units become the previous units for the next period.
            p.units = now;
        }
    }

    // Formulas 7, 8 and 11: the stock's records, recent holdings and pool rows.
    void finishStock(int stock, int lastPeriod, double lastPercent, const StockPrices& prices,
                     AnalysisResult& result) {
        // Holdings still held are valued at the as-of prices, not at the prices of the last
        // period.
        const double returnPrice = prices.returnPriceAsOf();
        const double moneyPrice = prices.moneyPriceAsOf();
        const double indexClose = m_index.close(m_asOf);
        std::array<int, kPoolCount> counts{};
        double poolSum = 0;
        // Every position touched in the stock gives a record, including those that left. Only
        // positions still listed at the last period give a recent holding.
        for (std::size_t i = 0; i < m_positions.size(); ++i) {
            const Position& p = m_positions[i];
            const int smID = m_touched[i];
            ManagerTotals& totals = m_totals[static_cast<std::size_t>(smID)];
            const double units = p.present ? p.units : 0; // N
            const double value = units * returnPrice;     // VP
            // Compares what the buys returned (sales plus the current value of the units still
            // held, both at P) with what they cost at P. For example, buys costing 100, sales of
            // 60 and holdings worth 70 give rateOf(0.3).
            const int rate = rateOf((p.proceeds + value) / p.buyReturnCost - 1);
            // For example, a manager listed at 4 periods gets a HoldTime of 12.
            const int holdTime = 3 * p.appearances;
            const int plate = m_plates[static_cast<std::size_t>(stock)];
            result.records.push_back({smID, stock, p.invested, rate, holdTime, plate});
            totals.addRecord(rate, holdTime, p.proceeds + value, p.buyReturnCost);
            if (units <= 0)
                continue;
            // Average prices per bought unit: CP at P, CQ at Q, and CI of the index.
            const double returnCost = p.buyReturnCost / p.bought; // CP
            const double moneyCost = p.invested / p.bought;       // CQ
            const double indexCost = p.buyIndexCost / p.bought;   // CI
            const int nearRate = rateOf(returnPrice / returnCost - 1);
            // +1 when the last period opened or added to the holding, -1 when it reduced it, and 0
            // when it was unchanged.
            const int direction =
                p.lastChange == HoldingChange::New || p.lastChange == HoldingChange::Added ? 1
                : p.lastChange == HoldingChange::Reduced                                   ? -1
                                                                                           : 0;
            // The cost at Q of the units still held; rankingRow uses it to weight the manager's
            // DriftGainRate.
            const double amount = units * moneyCost;
            result.recentHoldings.push_back({smID, stock, amount, direction, nearRate,
                                             nearRate - rateOf(indexClose / indexCost - 1)});
            totals.addRecentHolding(amount, nearRate, units * moneyPrice);
            // The pool counts are: 0 for every recent holding, 1 for those last added to, 2 for
            // those newly opened, and 3 for those below cost. poolSum is the value of all of them
            // at the as-of Q, and it is shared by every pool row of the stock.
            counts[0] += 1;
            counts[1] += p.lastChange == HoldingChange::Added ? 1 : 0;
            counts[2] += p.lastChange == HoldingChange::New ? 1 : 0;
            counts[3] += nearRate < 0 ? 1 : 0;
            poolSum += units * moneyPrice;
        }
        // Each stock whose latest list is current enters the pools, compared with its own
        // previous list: in reporting season a stock whose new list is not out yet stays.
        if (!isCurrentPeriod(lastPeriod, m_asOf))
            return;
        // A pool gets a row only when its count is positive. The listed percentage is scaled by
        // 100 and rounded half to even, so 3.456 gives 346.
        for (int pool = 0; pool < kPoolCount; ++pool) {
            if (counts[static_cast<std::size_t>(pool)] > 0)
                result.pools[static_cast<std::size_t>(pool)].push_back(
                    {stock, roundHalfEvenToInt(lastPercent * 100),
                     counts[static_cast<std::size_t>(pool)], poolSum, lastPeriod});
        }
    }

    // The walk keeps references to the caller's market, rows and manager numbers, so it must not
    // outlive them; computeTables uses it within a single expression.
    const RawMarket& m_market;
    int m_asOf;
    const std::vector<HolderRow>& m_rows;
    const ManagerNumbers& m_managers;
    IndexPrices m_index;
    std::vector<ManagerTotals> m_totals; // by smID
    std::vector<int> m_plates;           // by stock
    // Positions of the stock being analysed; m_slot maps smID to its place, -1 when none.
    std::vector<int> m_slot;
    // Parallel to m_touched: position i belongs to smID m_touched[i].
    std::vector<Position> m_positions;
    std::vector<int> m_touched; // smID of each position
};

} // namespace

// Marks each manager with at least one private row, then numbers them by sorting (GBK name,
// manager index) pairs, so managers with equal names keep index order.
ManagerNumbers numberManagers(const RawMarket& market, const std::vector<HolderRow>& rows) {
    std::vector<char> used(market.managers.size(), 0);
    for (const HolderRow& row : rows) {
        if (market.isPrivate(row))
            used[static_cast<std::size_t>(
                market.holderNames[static_cast<std::size_t>(row.holder)].manager)] = 1;
    }
    std::vector<std::pair<QByteArray, int>> names;
    for (std::size_t m = 0; m < used.size(); ++m) {
        if (used[m])
            names.emplace_back(market.managersGbk[m], int(m));
    }
    std::sort(names.begin(), names.end());
    ManagerNumbers numbers;
    // -1 marks managers with no private row.
    numbers.smIds.assign(market.managers.size(), -1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        numbers.smIds[static_cast<std::size_t>(names[i].second)] = static_cast<int>(i);
        numbers.managers.push_back(names[i].second);
    }
    // 0 stands for "not seen yet": the first private row sets it, and later rows lower it to the
    // earliest announced date.
    numbers.firstTimes.assign(names.size(), 0);
    for (const HolderRow& row : rows) {
        const int smID = numbers.smIdOf(market, row);
        if (smID < 0)
            continue;
        int& firstTime = numbers.firstTimes[static_cast<std::size_t>(smID)];
        if (firstTime == 0 || row.announced < firstTime)
            firstTime = row.announced;
    }
    return numbers;
}

// Builds a single walk over the market and runs it once over the given stocks.
AnalysisResult computeTables(const RawMarket& market, const std::vector<HolderRow>& rows,
                             const std::vector<StockRows>& stocks, const ManagerNumbers& managers) {
    return HoldingWalk(market, rows, managers).run(stocks);
}

} // namespace tamso
