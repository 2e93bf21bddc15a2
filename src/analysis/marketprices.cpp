/*
 * Answers price lookups for one stock and for the index, each by binary search over dates in
 * ascending order. returnPrice multiplies the close by the stored factor, while moneyPrice
 * multiplies it by the bonus share factor in force on that trading day. The quarter means average
 * the trading days from quarterStart(period) through period, and fall back to the single price at
 * period when the window is empty.
 */
#include "analysis/marketprices.h"

#include "analysis/rawfields.h"

#include <algorithm>

namespace tamso {

namespace {

// Index of the last date on or before date; -1 when there is none.
int lastOnOrBefore(std::span<const int> dates, int date) {
    // For example, with dates 20240102, 20240103 and 20240105 and date 20240104, upper_bound gives
    // index 2 and the result is 1. A date before the first one gives -1.
    const auto after = std::upper_bound(dates.begin(), dates.end(), date);
    return static_cast<int>(after - dates.begin()) - 1;
}

} // namespace

int StockPrices::lastDay(int date) const {
    return lastOnOrBefore(m_series.dates, date);
}

// m_bonus must be sorted by date for the early break. Each event multiplies the shares by 1 +
// per10/10: per10 3 gives 1.3, and events of 3 and 5 give 1.3 × 1.5 = 1.95.
double StockPrices::shareFactor(int date) const {
    double factor = 1;
    for (const BonusEvent& event : m_bonus) {
        if (event.date > date)
            break;
        factor *= 1 + event.per10 / 10;
    }
    return factor;
}

double StockPrices::moneyPrice(int date) const {
    const std::size_t d = day(date);
    // The factor is taken at the trading day found, not at the requested date.
    return m_series.closes[d] * shareFactor(m_series.dates[d]);
}

double StockPrices::returnPrice(int date) const {
    const std::size_t d = day(date);
    return m_series.closes[d] * m_series.factors[d];
}

void StockPrices::quarterMeans(int period, double& meanQ, double& meanP) const {
    const auto& dates = m_series.dates;
    const auto first = std::lower_bound(dates.begin(), dates.end(), quarterStart(period));
    const auto last = std::upper_bound(first, dates.end(), period);
    if (first == last) {
        meanQ = moneyPrice(period);
        meanP = returnPrice(period);
        return;
    }
    double sumQ = 0;
    double sumP = 0;
    auto event = m_bonus.begin();
    double factor = 1;
    // The bonus factor grows as the days advance, rather than calling shareFactor for each day.
    // This relies on m_bonus being sorted by date.
    for (auto it = first; it != last; ++it) {
        while (event != m_bonus.end() && event->date <= *it) {
            factor *= 1 + event->per10 / 10;
            ++event;
        }
        const std::size_t d = static_cast<std::size_t>(it - dates.begin());
        sumQ += m_series.closes[d] * factor;
        sumP += m_series.closes[d] * m_series.factors[d];
    }
    const double n = static_cast<double>(last - first);
    meanQ = sumQ / n;
    meanP = sumP / n;
}

double IndexPrices::close(int date) const {
    const int d = lastOnOrBefore(m_series.dates, date);
    // A date before the first index day gets the first close, because d is clamped from -1 to 0.
    return m_series.closes[static_cast<std::size_t>(std::max(d, 0))];
}

// Uses the same window as quarterMeans, averaging the index closes alone.
double IndexPrices::quarterMean(int period) const {
    const auto& dates = m_series.dates;
    const auto first = std::lower_bound(dates.begin(), dates.end(), quarterStart(period));
    const auto last = std::upper_bound(first, dates.end(), period);
    if (first == last)
        return close(period);
    double sum = 0;
    for (auto it = first; it != last; ++it)
        sum += m_series.closes[static_cast<std::size_t>(it - dates.begin())];
    return sum / static_cast<double>(last - first);
}

} // namespace tamso
