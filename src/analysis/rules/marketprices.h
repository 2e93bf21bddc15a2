#pragma once

#include "analysis/rules/rawmarket.h"

#include <span>
#include <vector>

namespace tamso {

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

    // Whether the stock has a price on or before date.
    bool hasPrice(int date) const {
        return m_summary.firstDate != 0 && m_summary.firstDate <= date;
    }
    // Π (1 + per10 / 10) over the ex-dates on or before date.
    double shareFactor(int date) const;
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
