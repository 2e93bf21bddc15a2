#pragma once

#include "analysis/parallel/asofgate.h"
#include "analysis/rules/marketprices.h"
#include "analysis/rules/rawmarket.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace tamso {

// The price summaries of the stocks of one reading of prices.csv, or of one part of it.
struct PriceSums {
    std::vector<StockPriceSummary> summaries; // per stock; those of stocks not met stay empty
    std::vector<int> stocks;                  // the stocks met, in the order they came
    std::vector<QuarterPrices> quarters;
    std::vector<double> dailyReturnPrices; // on the index's days, each stock's together
};

// Sums the days of the stocks' prices into quarters as the formulas read them. Each stock's days
// must come together and by ascending date; the sums then add in date order, exactly as a walk
// over the stored days would.
class PriceSummer {
public:
    PriceSummer(const RawMarket& market, AsOfGate& asOf, PriceSums& sums)
        : m_market(market)
        , m_sums(sums)
        , m_asOf(asOf) {
        m_sums.summaries.assign(market.stocks.size(), {});
        m_sums.stocks.clear();
        m_sums.quarters.clear();
        m_sums.dailyReturnPrices.clear();
        m_started.assign(market.stocks.size(), 0);
        m_asOfBound = asOf.bound();
        m_asOfSettled = asOf.settled();
    }

    // Adds a day of stock; false when the stock's days do not come together by ascending date.
    bool add(int stock, int date, double close, double factor) {
        if (stock != m_stock) {
            if (m_started[static_cast<std::size_t>(stock)] != 0)
                return false;
            m_started[static_cast<std::size_t>(stock)] = 1;
            closeStock();
            m_stock = stock;
            m_sums.stocks.push_back(stock);
            m_summary = &m_sums.summaries[static_cast<std::size_t>(stock)];
            m_summary->firstDate = date;
            m_summary->quarterBegin = m_sums.quarters.size();
            m_summary->dailyBegin = m_sums.dailyReturnPrices.size();
            m_indexDay = 0;
            m_shareFactor = ShareFactorWalk(m_market.bonus[static_cast<std::size_t>(stock)]);
            m_lastDate = 0;
        }
        if (date <= m_lastDate)
            return false;
        m_lastDate = date;
        const DayPrices day = dayPrices(date, close, m_shareFactor.at(date), factor);
        addDayToQuarters(m_sums.quarters, m_summary->quarterBegin, day);
        noteAsOf(stock, day);
        addOnIndexDays(date, day.p);
        return true;
    }

    // Ends the stocks' days: settles the days kept aside against the as-of date, waiting for it.
    void finish() {
        closeStock();
        settleAsOf();
    }

private:
    // The price counts from the index day on or after its date; the index days between the
    // stock's days keep the last price before them.
    void addOnIndexDays(int date, double p) {
        const std::span<const int> indexDates = m_market.index.series(0).dates;
        StockPriceSummary& summary = *m_summary;
        if (summary.dailyCount == 0 && m_indexDay == 0)
            m_indexDay = static_cast<std::size_t>(
                std::lower_bound(indexDates.begin(), indexDates.end(), date) - indexDates.begin());
        while (m_indexDay < indexDates.size() && indexDates[m_indexDay] < date)
            ++m_indexDay;
        if (m_indexDay == indexDates.size())
            return; // after the last index day
        const std::size_t day = m_indexDay;
        std::vector<double>& prices = m_sums.dailyReturnPrices;
        if (summary.dailyCount == 0)
            summary.dailyFirstDay = day;
        else if (day < summary.dailyFirstDay + summary.dailyCount)
            summary.dailyCount -= 1; // the same index day: the later price replaces it
        while (summary.dailyFirstDay + summary.dailyCount < day) {
            prices.push_back(prices.back());
            summary.dailyCount += 1;
        }
        if (summary.dailyBegin + summary.dailyCount < prices.size())
            prices.back() = p;
        else
            prices.push_back(p);
        summary.dailyCount += 1;
    }

    void closeStock() {
        if (m_summary != nullptr)
            m_summary->quarterEnd = m_sums.quarters.size();
    }

    // Days come by ascending date, so the last one on or before the as-of date is the latest
    // taken. A day after the bound known so far is kept aside until the date is settled.
    void noteAsOf(int stock, const DayPrices& day) {
        if (day.date <= m_asOfBound) {
            m_summary->atAsOf = day;
            return;
        }
        if (m_asOfSettled)
            return;
        m_asOfBound = m_asOf.bound();
        m_asOfSettled = m_asOf.settled();
        if (day.date <= m_asOfBound) {
            m_summary->atAsOf = day;
            return;
        }
        if (m_asOfSettled)
            return;
        m_laterDays.push_back({stock, day});
        if (m_laterDays.size() >= kMaxLaterDays) // bounded memory: wait for the holders instead
            settleAsOf();
    }

    void settleAsOf() {
        if (!m_asOfSettled) {
            m_asOfBound = m_asOf.wait();
            m_asOfSettled = true;
        }
        for (const auto& [stock, day] : m_laterDays) {
            DayPrices& atAsOf = m_sums.summaries[static_cast<std::size_t>(stock)].atAsOf;
            if (day.date <= m_asOfBound && day.date > atAsOf.date)
                atAsOf = day;
        }
        m_laterDays.clear();
        m_laterDays.shrink_to_fit();
    }

    static constexpr std::size_t kMaxLaterDays = 1 << 20;

    const RawMarket& m_market;
    PriceSums& m_sums;
    AsOfGate& m_asOf;
    int m_asOfBound = 0;
    bool m_asOfSettled = false;
    std::vector<std::pair<int, DayPrices>> m_laterDays; // stock and day
    std::vector<char> m_started;
    int m_stock = -1;
    StockPriceSummary* m_summary = nullptr;
    ShareFactorWalk m_shareFactor;
    int m_lastDate = 0;
    std::size_t m_indexDay = 0; // the first index day on or after the stock's last day
};

} // namespace tamso
