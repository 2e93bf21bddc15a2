#pragma once

#include "analysis/rules/rawmarket.h"

#include <span>
#include <vector>

namespace tamso {

// Formula 3: the share factor g(c,t) = Π (1 + 每10股送转 / 10) over stock c's 除权日 ≤ t, for
// dates asked in ascending order: each event is multiplied in once, in date order.
class ShareFactorWalk {
public:
    ShareFactorWalk()
        : ShareFactorWalk(kNoBonus) {}
    explicit ShareFactorWalk(const std::vector<BonusEvent>& bonus)
        : m_bonus(&bonus) {}

    double at(int date) {
        while (m_next < m_bonus->size() && (*m_bonus)[m_next].date <= date) {
            m_factor *= 1 + (*m_bonus)[m_next].per10 / 10;
            ++m_next;
        }
        return m_factor;
    }

private:
    static inline const std::vector<BonusEvent> kNoBonus;

    const std::vector<BonusEvent>* m_bonus;
    std::size_t m_next = 0;
    double m_factor = 1;
};

// Formula 3: a stock's close, Q = close × g and P = close × 复权因子 on one trading day, both
// factors of the day itself.
inline DayPrices dayPrices(int date, double close, double shareFactor, double returnFactor) {
    return {date, close, close * shareFactor, close * returnFactor};
}

// The sums formula 5 takes its means from: adds a trading day to the quarters of a stock (those
// from stockBegin on, by quarter), opening the day's quarter when it is new. The days must come
// by ascending date, so the sums add in date order.
inline void addDayToQuarters(std::vector<QuarterPrices>& quarters, std::size_t stockBegin,
                             const DayPrices& day) {
    const int quarter = quarterKey(day.date);
    if (quarters.size() == stockBegin || quarters.back().quarter != quarter)
        quarters.push_back({quarter, 0, 0, 0, 0, 0, 0});
    QuarterPrices& sums = quarters.back();
    sums.days += 1;
    sums.sumQ += day.q;
    sums.sumP += day.p;
    sums.lastClose = day.close;
    sums.lastQ = day.q;
    sums.lastP = day.p;
}

// The prices of one stock as the formulas use them: the share factor g of its bonus shares, the
// money price Q = close × g and the total-return price P = close × 复权因子, each of the last
// trading day on or before a date. Dates asked for are quarter ends and the as-of date.
class StockPrices {
public:
    StockPrices(const StockPriceSummary& summary, std::span<const QuarterPrices> quarters,
                const std::vector<BonusEvent>& bonus)
        : m_summary(summary)
        , m_quarters(
              quarters.subspan(summary.quarterBegin, summary.quarterEnd - summary.quarterBegin))
        , m_bonus(bonus) {}

    // g on date.
    double shareFactor(int date) const { return ShareFactorWalk(m_bonus).at(date); }
    // The close, Q and P of the last trading day on or before a quarter end that has a price.
    double close(int quarterEnd) const { return lastQuarter(quarterEnd).lastClose; }
    // Q and P at the as-of date the prices were summed for.
    double moneyPriceAsOf() const { return m_summary.atAsOf.q; }
    double returnPriceAsOf() const { return m_summary.atAsOf.p; }
    // Means of Q and P over the trading days of the quarter ending at period; Q and P of the period
    // itself when the quarter has none.
    void quarterMeans(int period, double& meanQ, double& meanP) const;

private:
    // The last quarter with a trading day, up to the quarter of date.
    const QuarterPrices& lastQuarter(int date) const;

    const StockPriceSummary& m_summary;
    std::span<const QuarterPrices> m_quarters;
    const std::vector<BonusEvent>& m_bonus;
};

// The market index: its close on its last day on or before a date, and its quarter means. Before
// its first day the index is taken as flat at its first close.
class IndexPrices {
public:
    explicit IndexPrices(PriceSeries series)
        : m_series(series) {}

    double close(int date) const;
    double quarterMean(int period) const;

private:
    PriceSeries m_series;
};

} // namespace tamso
