#pragma once

#include "analysis/rawmarket.h"

#include <vector>

namespace tamso {

// The prices of one stock as the formulas use them: the share factor g of its bonus shares, the
// money price Q = close × g and the total-return price P = close × 复权因子, each of the last
// trading day on or before a date.
class StockPrices {
public:
    StockPrices(PriceSeries series, const std::vector<BonusEvent>& bonus)
        : m_series(series)
        , m_bonus(bonus) {}

    // Whether the stock has a price on or before date.
    bool hasPrice(int date) const { return lastDay(date) >= 0; }
    // Π (1 + per10 / 10) over the ex-dates on or before date.
    double shareFactor(int date) const;
    double close(int date) const { return m_series.closes[day(date)]; }
    double moneyPrice(int date) const;
    double returnPrice(int date) const;
    // Means of Q and P over the trading days of the quarter ending at period; Q and P of the period
    // itself when the quarter has none.
    void quarterMeans(int period, double& meanQ, double& meanP) const;

private:
    int lastDay(int date) const;
    std::size_t day(int date) const { return static_cast<std::size_t>(lastDay(date)); }

    PriceSeries m_series;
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
