/*
 * Looks up a stock's prices by quarter and the index's closes by date, using binary searches over
 * data sorted ascending. StockPrices keeps one summary for each quarter that has trading days, so
 * its quarter means come from stored sums. The index averages its daily closes over the quarter
 * directly.
 */
#include "analysis/rules/marketprices.h"

#include "analysis/rules/rawfields.h"

#include <algorithm>

namespace tamso {

namespace {

// Index of the last date on or before date; -1 when there is none.
int lastOnOrBefore(std::span<const int> dates, int date) {
    // For example, with dates {10, 20, 30} and date 20, upper_bound points at 30 (index 2), so the
    // result is 1; date 5 gives -1.
    const auto after = std::upper_bound(dates.begin(), dates.end(), date);
    return static_cast<int>(after - dates.begin()) - 1;
}

} // namespace

const QuarterPrices& StockPrices::lastQuarter(int date) const {
    const int quarter = quarterKey(date);
    const auto after =
        std::upper_bound(m_quarters.begin(), m_quarters.end(), quarter,
                         [](int q, const QuarterPrices& prices) { return q < prices.quarter; });
    // Steps back from the first quarter after the date's, so a quarter with no trading days falls
    // back to the one before it; the stock needs a quarter at or before that date.
    return *(after - 1);
}

void StockPrices::quarterMeans(int period, double& meanQ, double& meanP) const {
    const QuarterPrices& last = lastQuarter(period);
    // When the period's own quarter had no trading day, the last Q and P before it stand in for
    // the means.
    if (last.quarter != quarterKey(period)) {
        meanQ = last.lastQ;
        meanP = last.lastP;
        return;
    }
    const double n = static_cast<double>(last.days);
    meanQ = last.sumQ / n;
    meanP = last.sumP / n;
}

double IndexPrices::close(int date) const {
    const int d = lastOnOrBefore(m_series.dates, date);
    // An index of -1, before the first date, is clamped to 0.
    return m_series.closes[static_cast<std::size_t>(std::max(d, 0))];
}

double IndexPrices::quarterMean(int period) const {
    const auto& dates = m_series.dates;
    // Averages the closes from the quarter's first day through period, for example 20240401 to
    // 20240630; with no days in that range it uses the last close on or before period.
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
