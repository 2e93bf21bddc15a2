/*
 * Turns a raw market of holder rows, stock prices, index prices and manager names into an
 * AnalysisResult as of one date. analyzeMarket picks that date and checks the prices were read for
 * it, then Analysis::run filters the holder rows with visibleRows, numbers the used managers by
 * their GBK names, and starts the follower backtest on a worker thread. Meanwhile it walks each
 * stock's disclosed periods through per-manager positions, which emit history rows, operation
 * records, recent holdings and pools while adding into per-manager totals. Those totals become
 * ranking rows, and the reference records and sorting come last. The backtest reads m_market and
 * m_rows concurrently, so neither may change until the join.
 */
#include "analysis/analysisengine.h"

#include "analysis/followers.h"
#include "analysis/workerthread.h"

#include "analysis/hugepages.h"
#include "analysis/marketprices.h"
#include "analysis/rates.h"
#include "analysis/rawfields.h"
#include "analysis/rules/announcementdate.h"
#include "analysis/rules/currentlist.h"

#include "data/referencetables.h"
#include "data/textcodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <tuple>

namespace tamso {

namespace {

// Where one stock's rows lie.
struct StockRows {
    // Half-open range [begin, end) into the kept rows; equal bounds mean the stock kept no row.
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Keeps the rows visible at the as-of date whose stock has a price by the report date, one of
// each set of rows equal in every field. Each stock's rows stay together, ordered by period
// (holderRowBefore); stocks gives where, in stock order.
std::vector<HolderRow> visibleRows(RawMarket& market, int asOf, InputReport& report,
                                   std::vector<StockRows>& stocks) {
    // Takes the rows out of the market, so market.holders no longer holds them after this call.
    std::vector<HolderRow> rows = std::move(market.holders);
    // The reader sorted them; a market built otherwise is sorted here.
    if (!eachStockTogether(rows, market.stocks.size(), true))
        std::sort(rows.begin(), rows.end(), holderRowBefore);
    // Skips are gathered rather than reported at once so they can be reported in line order after
    // the filter.
    std::vector<std::pair<int, const char*>> skipped; // line, reason
    std::size_t visible = 0;
    const int lastIndexDay = market.lastIndexDay();
    for (const HolderRow& row : rows) {
        const char* reason = nullptr;
        // The first failing check names the reason. For example, a row announced after the as-of
        // date whose period is also not a quarter end is reported as "announced after the as-of
        // date".
        if (!isAnnouncedInTime(row.announced, lastIndexDay))
            reason = "announced after the last index day";
        else if (row.announced > asOf)
            reason = "announced after the as-of date";
        else if (!isQuarterEnd(row.period))
            reason = "report date not a quarter end";
        else if (row.period > asOf)
            reason = "report date after the as-of date";
        else if (const int first =
                     market.priceSummaries[static_cast<std::size_t>(row.stock)].firstDate;
                 first == 0 || first > row.period)
            reason = "no price by the report date";
        // Compacts in place: visible never exceeds the loop position, so a kept row never
        // overwrites a row not yet read.
        if (reason != nullptr)
            skipped.emplace_back(row.line, reason);
        else
            rows[visible++] = row;
    }
    rows.resize(visible);
    // Reported in file order, as the rows came.
    std::stable_sort(skipped.begin(), skipped.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [line, reason] : skipped)
        report.skip(RawFile::Holders, line, reason);
    // Each stock's place, and the stocks in the order they lie.
    std::vector<StockRows> byStock(market.stocks.size());
    std::vector<std::size_t> lying;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto stock = static_cast<std::size_t>(rows[i].stock);
        if (i == 0 || rows[i].stock != rows[i - 1].stock) {
            lying.push_back(stock);
            byStock[stock].begin = i;
        }
        byStock[stock].end = i + 1;
    }
    // A list announced again (a correction, a re-announcement) replaces the earlier one: of each
    // stock's period only the rows of its latest visible announcement count. Then rows equal in
    // every field count once. Each stock's kept rows close up in its place.
    const auto key = [](const HolderRow& r) {
        // Compares every field except the line, so rows that differ only in their file line count
        // as duplicates.
        return std::tie(r.stock, r.period, r.holder, r.nature, r.shares, r.percent, r.announced);
    };
    // Each stock's period group is cut to the rows of its latest announcement. For example, rows
    // announced 100, 120 and 120 keep only the two from 120, and the second of those is dropped if
    // its key equals the first.
    for (StockRows& stock : byStock) {
        std::size_t kept = stock.begin;
        for (std::size_t first = stock.begin; first < stock.end;) {
            std::size_t last = first;
            int latest = 0;
            for (; last < stock.end && rows[last].period == rows[first].period; ++last)
                latest = std::max(latest, rows[last].announced);
            // Duplicates are sought only from this period's first kept row on, and only against
            // the row kept just before, so equal rows are caught where they lie next to each
            // other.
            const std::size_t periodBegin = kept;
            for (std::size_t i = first; i < last; ++i) {
                if (rows[i].announced != latest) {
                    report.skip(RawFile::Holders, rows[i].line, "replaced by a later list");
                    continue;
                }
                if (kept > periodBegin && key(rows[i]) == key(rows[kept - 1])) {
                    report.skip(RawFile::Holders, rows[i].line, "duplicate row");
                    continue;
                }
                // kept never passes i, so this copy stays inside the stock's own range and never
                // overwrites an unread row.
                rows[kept++] = rows[i];
            }
            first = last;
        }
        // Only end shrinks; begin stays, leaving gaps between stocks that the next loop closes.
        stock.end = kept;
    }
    // The stocks' rows close up, in the order they lie.
    std::size_t kept = 0;
    // Stocks are moved in the order they lie, so each destination starts at or before its source
    // and a forward move is enough. For example, A at [0,5) keeping 3 and B at [5,9) keeping 4 end
    // as A [0,3) and B [3,7).
    for (const std::size_t s : lying) {
        StockRows& stock = byStock[s];
        if (stock.begin != kept)
            std::move(rows.begin() + static_cast<std::ptrdiff_t>(stock.begin),
                      rows.begin() + static_cast<std::ptrdiff_t>(stock.end),
                      rows.begin() + static_cast<std::ptrdiff_t>(kept));
        // end is rebased before begin changes, because it needs the old begin for the length.
        stock.end = kept + (stock.end - stock.begin);
        stock.begin = kept;
        kept = stock.end;
    }
    rows.resize(kept);
    // The output lists ranges by stock number and leaves out stocks that kept no row.
    stocks.clear();
    for (const StockRows& stock : byStock) {
        if (stock.end > stock.begin)
            stocks.push_back(stock);
    }
    return rows;
}

// Numbers of the used managers (smID) by their GBK bytes; -1 for managers without a used row.
std::vector<int> managerIds(const RawMarket& market, const std::vector<HolderRow>& rows,
                            std::vector<int>& ordered) {
    // One flag per manager index, set only for managers named by a private row.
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
    // Pairs sort by GBK bytes, then by index, and the rank becomes the smID. For example, if
    // managers 5 and 2 are used and 2's bytes sort first, ids[2]=0, ids[5]=1 and ordered={2,5}.
    std::sort(names.begin(), names.end());
    std::vector<int> ids(market.managers.size(), -1);
    ordered.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        ids[static_cast<std::size_t>(names[i].second)] = static_cast<int>(i);
        // ordered maps each smID back to its manager index.
        ordered.push_back(names[i].second);
    }
    return ids;
}

// One manager's holding of the stock being analysed, over its disclosed periods.
struct Position {
    // Units are shares divided by the period's share factor, so holdings compare across periods
    // with bonus shares.
    double units = 0;         // U at the previous disclosed period (0: absent there)
    double bought = 0;        // B
    double invested = 0;      // M
    double buyReturnCost = 0; // Σ buys ΔU × AP  (= IP)
    double buyIndexCost = 0;  // Σ buys ΔU × AI
    double proceeds = 0;      // RP
    // Counts the periods the manager was present; finishStock turns it into a hold time of three
    // per period.
    int appearances = 0;
    HoldingChange lastChange = HoldingChange::Unchanged;
    // Reset at the start of each period and set by the manager's first row in it.
    bool present = false; // at the period being walked
    double currentUnits = 0;
    double currentShares = 0;
};

// A manager's totals for the ranking table.
struct ManagerTotals {
    // Earliest announcement among the manager's private rows; 0 until one is seen.
    int firstTime = 0;
    double nearAmount = 0;
    double nearWeighted = 0;
    double nearValue = 0;
    qint64 rateSum = 0;
    double returned = 0; // Σ (RP + VP)
    double invested = 0; // Σ IP
    int records = 0;
    int gains = 0;
    int longTime = 0;
    qint64 holdSum = 0;
    // Record counts per band from returnBand.
    std::array<int, 4> bands{};
};

// Maps a rate to a band: 10000 and up gives 0, 3000 to 9999 gives 1, 0 to 2999 gives 2, and
// negative rates give 3. For example, 3000 falls in band 1.
int returnBand(int rate) {
    return rate >= 10000 ? 0 : rate >= 3000 ? 1 : rate >= 0 ? 2 : 3;
}

class Analysis {
public:
    Analysis(RawMarket& market, int asOf, double followCost, InputReport& report)
        : m_market(market)
        , m_asOf(asOf)
        , m_followCost(followCost)
        , m_report(report)
        , m_index(market.index.series(0)) {}

    // The steps run in a fixed order: rows are filtered, managers are numbered, totals are sized,
    // the backtest starts, stocks are walked, then managers are ranked. Only after the join are
    // the references written and the rows sorted.
    AnalysisResult run() {
        AnalysisResult result;
        result.asOf = m_asOf;
        std::vector<StockRows> stocks;
        m_rows = visibleRows(m_market, m_asOf, m_report, stocks);
        // Throws when no row survives the filter, so later steps can assume at least one stock
        // range.
        if (m_rows.empty())
            throw AnalysisInputError("holders.csv has no usable row as of " +
                                     std::to_string(m_asOf));
        m_report.countUsed(RawFile::Holders, static_cast<qint64>(m_rows.size()));
        std::vector<int> ordered;
        m_smIds = managerIds(m_market, m_rows, ordered);
        m_totals.assign(ordered.size(), ManagerTotals{});
        // Seeds each manager's firstTime before the backtest, which receives them as firstTimes.
        for (const HolderRow& row : m_rows) {
            if (!m_market.isPrivate(row))
                continue;
            ManagerTotals& totals = m_totals[static_cast<std::size_t>(smIdOf(row))];
            if (totals.firstTime == 0 || row.announced < totals.firstTime)
                totals.firstTime = row.announced;
        }
        std::vector<int> firstTimes;
        for (const ManagerTotals& totals : m_totals)
            firstTimes.push_back(totals.firstTime);
        // The backtest reads only the market and the rows: it runs beside the other tables.
        FollowTables follow;
        // firstTimes and follow are captured by reference; both stay alive because join comes
        // before run returns. While the thread runs, the rest of run must not change m_market or
        // m_rows.
        WorkerThread followers([&] {
            follow = backtestManagers(
                m_market, m_rows,
                [this](const HolderRow& row) { return m_market.isPrivate(row) ? smIdOf(row) : -1; },
                firstTimes, m_asOf, m_followCost);
        });
        m_plates = plateIds(result);
        // m_slot holds -1 for every smID, so position() knows no position exists yet.
        m_slot.assign(ordered.size(), -1);

        for (const StockRows& stock : stocks)
            analyseStock(stock.begin, stock.end, result);
        // Reads only m_totals, which every analyseStock call has finished filling, so it can run
        // before the join.
        finishManagers(ordered, result);
        followers.join();
        result.follow = std::move(follow);
        writeReferences(result, ordered);
        sortRows(result);
        m_report.managers = static_cast<int>(ordered.size());
        m_report.stocks = static_cast<int>(stocks.size());
        m_report.records = static_cast<int>(result.records.size());
        m_report.asOf = m_asOf;
        return result;
    }

private:
    // Maps a row's manager index to its smID. For private rows this is never -1, because
    // managerIds marked their managers as used.
    int smIdOf(const HolderRow& row) const {
        return m_smIds[static_cast<std::size_t>(
            m_market.holderNames[static_cast<std::size_t>(row.holder)].manager)];
    }

    // PlateID of each stock: its sector's number among the sectors by GBK bytes; -1 without one.
    std::vector<int> plateIds(AnalysisResult& result) const {
        // Sectors are made unique and sorted, and their records are appended in that order, so a
        // stock's PlateID is the index of its sector record.
        std::vector<QByteArray> sectors;
        for (const RawStock& stock : m_market.stocks) {
            if (!stock.gbkSector.isEmpty())
                sectors.push_back(stock.gbkSector);
        }
        std::sort(sectors.begin(), sectors.end());
        sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
        for (const QByteArray& sector : sectors)
            result.sectorRecords += makeNameRecordFromGbk(sector, kSectorRecordSize);
        std::vector<int> plates;
        plates.reserve(m_market.stocks.size());
        for (const RawStock& stock : m_market.stocks) {
            // The stock's sector is in the list, so lower_bound finds it exactly.
            const auto found = std::lower_bound(sectors.begin(), sectors.end(), stock.gbkSector);
            plates.push_back(stock.gbkSector.isEmpty() ? -1
                                                       : static_cast<int>(found - sectors.begin()));
        }
        return plates;
    }

    // Creates the position lazily and records its smID in m_touched, parallel to m_positions. The
    // returned reference lasts only until a call that adds a position, since emplace_back may
    // reallocate.
    Position& position(int smID) {
        int& slot = m_slot[static_cast<std::size_t>(smID)];
        if (slot < 0) {
            slot = static_cast<int>(m_positions.size());
            m_positions.emplace_back();
            m_touched.push_back(smID);
        }
        return m_positions[static_cast<std::size_t>(slot)];
    }

    void analyseStock(std::size_t begin, std::size_t end, AnalysisResult& result) {
        const int stock = m_rows[begin].stock;
        const StockPrices prices(m_market.priceSummaries[static_cast<std::size_t>(stock)],
                                 m_market.quarters,
                                 m_market.bonus[static_cast<std::size_t>(stock)]);
        // Positions are per stock. m_slot is restored at the end through m_touched, so the reset
        // costs only the managers this stock touched.
        m_positions.clear();
        m_touched.clear();
        int lastPeriod = 0;
        double lastPercent = 0;
        for (std::size_t first = begin; first < end;) {
            const int period = m_rows[first].period;
            std::size_t last = first;
            double percent = 0;
            // The share factor of this period turns its shares into units.
            const double factor = prices.shareFactor(period);
            for (Position& p : m_positions)
                p.present = false;
            for (; last < end && m_rows[last].period == period; ++last) {
                const HolderRow& row = m_rows[last];
                if (!m_market.isPrivate(row))
                    continue;
                Position& p = position(smIdOf(row));
                // Several rows of one manager in a period add up; the first one clears what the
                // previous period left.
                if (!p.present) {
                    p.present = true;
                    p.currentUnits = 0;
                    p.currentShares = 0;
                }
                p.currentUnits += row.shares / factor;
                p.currentShares += row.shares;
                // Sums the percent of private rows only; the last period's sum is passed to the
                // pools.
                percent += row.percent;
            }
            // Runs even if the period had no private row, in which case every held position is
            // walked as Left.
            walkPeriod(stock, period, prices, factor, result);
            lastPeriod = period;
            lastPercent = percent;
            first = last;
        }
        finishStock(stock, lastPeriod, lastPercent, prices, result);
        for (const int smID : m_touched)
            m_slot[static_cast<std::size_t>(smID)] = -1;
    }

    // Moves every position of the stock from the previous disclosed period to period.
    void walkPeriod(int stock, int period, const StockPrices& prices, double factor,
                    AnalysisResult& result) {
        // The tolerance is 1.5 shares in this period's units. For example, factor 2 gives 0.75
        // units, so a change of one share counts as Unchanged and its change is zeroed.
        const double epsilon = 1.5 / factor;
        double meanQ = 0;
        double meanP = 0;
        prices.quarterMeans(period, meanQ, meanP);
        const double meanI = m_index.quarterMean(period);
        const double close = prices.close(period);
        for (std::size_t i = 0; i < m_positions.size(); ++i) {
            Position& p = m_positions[i];
            const int smID = m_touched[i];
            const double now = p.present ? p.currentUnits : 0;
            // A manager absent both before and now writes no history row.
            if (!p.present && p.units == 0)
                continue;
            double change = now - p.units;
            HoldingChange kind = HoldingChange::Unchanged;
            // Previous units of 0 with the check above imply present now, so the position opens as
            // New.
            if (p.units == 0) {
                kind = HoldingChange::New;
            } else if (!p.present) {
                kind = HoldingChange::Left;
            } else if (change > epsilon) {
                kind = HoldingChange::Added;
            } else if (change < -epsilon) {
                kind = HoldingChange::Reduced;
            } else {
                change = 0;
            }
            // Buys are costed at the quarter means: meanQ for money invested, meanP for the return
            // cost and meanI for the index cost. Sales are credited at meanP.
            if (kind == HoldingChange::New || kind == HoldingChange::Added) {
                p.bought += change;
                p.invested += change * meanQ;
                p.buyReturnCost += change * meanP;
                p.buyIndexCost += change * meanI;
            } else if (kind == HoldingChange::Reduced || kind == HoldingChange::Left) {
                p.proceeds += -change * meanP;
            }
            p.lastChange = kind;
            if (p.present)
                ++p.appearances;
            makeRoomForOneMore(result.history);
            // Absent managers get zero shares and value. The change is turned back into shares by
            // the factor.
            result.history.push_back({smID, stock, period, kind, p.present ? p.currentShares : 0,
                                      p.present ? p.currentShares * close : 0, change * factor});
            // A Left position drops to 0 units, so a later return is walked as New.
            p.units = now;
        }
    }

    void finishStock(int stock, int lastPeriod, double lastPercent, const StockPrices& prices,
                     AnalysisResult& result) {
        const double returnPrice = prices.returnPriceAsOf();
        const double moneyPrice = prices.moneyPriceAsOf();
        const double indexClose = m_index.close(m_asOf);
        std::array<int, kPoolCount> counts{};
        double poolSum = 0;
        for (std::size_t i = 0; i < m_positions.size(); ++i) {
            const Position& p = m_positions[i];
            const int smID = m_touched[i];
            ManagerTotals& totals = m_totals[static_cast<std::size_t>(smID)];
            // present still reflects the last period walked, so only managers in the stock's
            // latest list hold units at the as-of date.
            const double units = p.present ? p.units : 0; // N
            const double value = units * returnPrice;     // VP
            // The return is (RP + VP) / IP - 1. For example, buying 100 units at mean 10 gives IP
            // 1000; selling 50 at 12 gives RP 600; holding 50 at a return price of 14 gives VP
            // 700, so 1300 / 1000 - 1 = 0.3 goes to rateOf.
            const int rate = rateOf((p.proceeds + value) / p.buyReturnCost - 1);
            const int holdTime = 3 * p.appearances;
            const int plate = m_plates[static_cast<std::size_t>(stock)];
            result.records.push_back({smID, stock, p.invested, rate, holdTime, plate});
            totals.records += 1;
            totals.rateSum += rate;
            totals.gains += rate > 0 ? 1 : 0;
            totals.returned += p.proceeds + value;
            totals.invested += p.buyReturnCost;
            totals.longTime = std::max(totals.longTime, holdTime);
            totals.holdSum += holdTime;
            totals.bands[static_cast<std::size_t>(returnBand(rate))] += 1;
            // Only positions still held go on to recent holdings and pools.
            if (units <= 0)
                continue;
            // These are average costs per unit bought, over all buys of the position.
            const double returnCost = p.buyReturnCost / p.bought; // CP
            const double moneyCost = p.invested / p.bought;       // CQ
            const double indexCost = p.buyIndexCost / p.bought;   // CI
            const int nearRate = rateOf(returnPrice / returnCost - 1);
            const int direction =
                p.lastChange == HoldingChange::New || p.lastChange == HoldingChange::Added ? 1
                : p.lastChange == HoldingChange::Reduced                                   ? -1
                                                                                           : 0;
            const double amount = units * moneyCost;
            result.recentHoldings.push_back({smID, stock, amount, direction, nearRate,
                                             nearRate - rateOf(indexClose / indexCost - 1)});
            totals.nearAmount += amount;
            totals.nearWeighted += amount * nearRate;
            totals.nearValue += units * moneyPrice;
            // Pool 0 counts every held position, pool 1 those last Added, pool 2 those last New,
            // and pool 3 those below cost.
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
        // A pool gets a row only if its count is positive; all pools share the same percent (times
        // 100, rounded) and poolSum.
        for (int pool = 0; pool < kPoolCount; ++pool) {
            if (counts[static_cast<std::size_t>(pool)] > 0)
                result.pools[static_cast<std::size_t>(pool)].push_back(
                    {stock, roundHalfEvenToInt(lastPercent * 100),
                     counts[static_cast<std::size_t>(pool)], poolSum, lastPeriod});
        }
    }

    void finishManagers(const std::vector<int>& ordered, AnalysisResult& result) const {
        const int asOfDay = dayNumber(m_asOf);
        // Ranking rows come in smID order; ordered gives each one's manager name.
        for (std::size_t smID = 0; smID < ordered.size(); ++smID) {
            const ManagerTotals& t = m_totals[smID];
            FundRankRow row;
            row.smID = static_cast<int>(smID);
            row.smName = m_market.managers[static_cast<std::size_t>(ordered[smID])];
            row.dataTime = m_asOf;
            row.firstTime = t.firstTime;
            row.driftGainRate =
                t.nearAmount > 0 ? roundHalfEvenToInt(t.nearWeighted / t.nearAmount) : 0;
            row.avgRate =
                t.records > 0 ? roundHalfEvenToInt(static_cast<double>(t.rateSum) / t.records) : 0;
            row.totalRate = rateOf(t.returned / t.invested - 1);
            // The total rate is annualised over the days from the first announcement to the as-of
            // date.
            row.yearRate = yearRateOf(row.totalRate, asOfDay - dayNumber(t.firstTime));
            row.twoOptCount = t.records;
            row.twoGainCount = t.gains;
            row.gainRate = t.records > 0 ? rateOf(static_cast<double>(t.gains) / t.records) : 0;
            row.curSum = t.nearValue;
            row.longTime = t.longTime;
            row.avgTime =
                t.records > 0 ? roundHalfEvenToInt(static_cast<double>(t.holdSum) / t.records) : 0;
            row.twoReturn = t.bands;
            result.ranking.push_back(row);
        }
    }

    void writeReferences(AnalysisResult& result, const std::vector<int>& ordered) const {
        result.codeRecords.reserve(static_cast<qsizetype>(m_market.stocks.size()) *
                                   kCodeRecordSize);
        char code[7];
        for (const RawStock& stock : m_market.stocks) {
            // The code is zero-padded to six digits; the buffer of seven leaves room for the
            // terminator, and only six bytes are passed on.
            std::snprintf(code, sizeof code, "%06d", stock.code);
            result.codeRecords += makeCodeRecordFromGbk(QByteArrayView(code, 6), stock.gbkName);
        }
        // Holder records follow ordered, so each record's index is its smID.
        for (const int manager : ordered)
            result.holderRecords += makeNameRecordFromGbk(
                m_market.managersGbk[static_cast<std::size_t>(manager)], kHolderRecordSize);
    }

    // Sorts rows made stock by stock (by CodeID) by fund, keeping their order within a fund: one
    // counting pass instead of a sort. Each fund has at most one row per stock (and date), so the
    // result is the order by (smID, CodeID[, date]) any sort gives; rows made otherwise are
    // sorted after.
    template <typename Row, typename Before>
    static void spreadByFund(std::vector<Row>& rows, Before before) {
        int funds = 0;
        for (const Row& row : rows) {
            // A negative smID cannot index the counts, so such rows fall back to a stable sort.
            if (row.smID < 0)
                return std::stable_sort(rows.begin(), rows.end(), before);
            funds = std::max(funds, row.smID + 1);
        }
        std::vector<std::size_t> next(static_cast<std::size_t>(funds) + 1, 0);
        for (const Row& row : rows)
            ++next[static_cast<std::size_t>(row.smID) + 1];
        // Counts become start offsets. For example, smIDs 1, 0, 1 give counts [0,1,2], then
        // offsets [0,1,3], so the smID 0 row lands at 0 and the two smID 1 rows at 1 and 2 in
        // their original order.
        std::partial_sum(next.begin(), next.end(), next.begin());
        std::vector<Row> spread(rows.size());
        for (const Row& row : rows)
            spread[next[static_cast<std::size_t>(row.smID)]++] = row;
        rows.swap(spread);
        // Catches rows not made stock by stock, whose order within a fund was not already by
        // stock.
        if (!std::is_sorted(rows.begin(), rows.end(), before))
            std::stable_sort(rows.begin(), rows.end(), before);
    }

    // Each fund's per-period totals, from its history rows (ordered by fund, stock and date):
    // the values of a period are summed by stock.
    static void addPeriodTotals(std::vector<HoldingHistoryRow>::const_iterator first,
                                std::vector<HoldingHistoryRow>::const_iterator last,
                                std::vector<std::pair<int, double>>& values,
                                std::vector<HoldingPeriodRow>& periods) {
        // values is a buffer reused across funds. Left rows are left out, so they add neither
        // value nor stock count.
        values.clear();
        for (auto row = first; row != last; ++row) {
            if (row->change != HoldingChange::Left)
                values.emplace_back(row->reportDate, row->value);
        }
        std::stable_sort(values.begin(), values.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::size_t fundBegin = periods.size();
        for (const auto& [date, value] : values) {
            if (periods.size() > fundBegin && periods.back().reportDate == date) {
                periods.back().curSum += value;
                periods.back().stockCount += 1;
            } else {
                // Opens this fund's period row with one stock, its value and the fund's smID.
                periods.push_back({first->smID, date, value, 1});
            }
        }
    }

    static void sortRows(AnalysisResult& result) {
        const auto byFundAndStock = [](const auto& a, const auto& b) {
            return std::tie(a.smID, a.codeID) < std::tie(b.smID, b.codeID);
        };
        // Records must be sorted first: the preferences below are read from them.
        spreadByFund(result.records, byFundAndStock);
        spreadByFund(result.recentHoldings, byFundAndStock);
        spreadByFund(result.history, [](const HoldingHistoryRow& a, const HoldingHistoryRow& b) {
            return std::tie(a.smID, a.codeID, a.reportDate) <
                   std::tie(b.smID, b.codeID, b.reportDate);
        });
        // Sector preference and the per-period sums follow from the sorted rows.
        std::vector<std::pair<int, int>> plates;
        plates.reserve(result.records.size());
        for (const OperationRecordRow& record : result.records)
            plates.emplace_back(record.smID, record.plateID);
        // Sorting by (smID, plate) puts equal pairs together, so each preference row counts one
        // fund's records in one sector, including -1 for stocks without a sector.
        std::sort(plates.begin(), plates.end());
        for (const auto& [smID, plate] : plates) {
            if (!result.preferences.empty() && result.preferences.back().smID == smID &&
                result.preferences.back().plateID == plate)
                result.preferences.back().optCount += 1;
            else
                result.preferences.push_back({smID, plate, 1});
        }
        std::vector<std::pair<int, double>> values; // ReportDate, Value of one fund
        const auto& history = result.history;
        // History is by then ordered by fund, so each fund's rows form one run.
        for (auto first = history.begin(); first != history.end();) {
            auto last = first;
            while (last != history.end() && last->smID == first->smID)
                ++last;
            addPeriodTotals(first, last, values, result.periods);
            first = last;
        }
    }

    RawMarket& m_market;
    int m_asOf;
    double m_followCost;
    InputReport& m_report;
    IndexPrices m_index;
    // Kept rows grouped by stock, ordered by period within each; the backtest thread reads them
    // too.
    std::vector<HolderRow> m_rows;
    std::vector<int> m_smIds;            // by manager index
    std::vector<ManagerTotals> m_totals; // by smID
    std::vector<int> m_plates;           // by stock
    // Positions of the stock being analysed; m_slot maps smID to its place, -1 when none.
    std::vector<int> m_slot;
    std::vector<Position> m_positions;
    std::vector<int> m_touched; // smID of each position
};

} // namespace

// The market is taken by value, so run can move its holder rows out without touching the caller's
// copy.
AnalysisResult analyzeMarket(RawMarket market, const AnalysisOptions& options,
                             InputReport& report) {
    int asOf = options.asOf;
    // Without an as-of date, the latest announcement among rows announced in time is used; if
    // there is none, no row is usable.
    if (asOf == 0) {
        for (const HolderRow& row : market.holders)
            if (isAnnouncedInTime(row.announced, market.lastIndexDay()))
                asOf = std::max(asOf, row.announced);
        if (asOf == 0)
            throw AnalysisInputError("holders.csv has no usable row");
    }
    // The prices were summed for one as-of date while they were read.
    if (asOf != market.pricesAsOf)
        throw std::invalid_argument("the prices were read for another as-of date");
    return Analysis(market, asOf, options.followCost, report).run();
}

AnalysisResult analyzeRawFolder(const QString& folder, const AnalysisOptions& options,
                                InputReport& report) {
    // options.asOf goes to the reader as given, even 0, and analyzeMarket then checks that the
    // chosen date matches pricesAsOf.
    return analyzeMarket(readRawMarket(folder, report, options.asOf), options, report);
}

} // namespace tamso
