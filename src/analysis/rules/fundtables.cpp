#include "analysis/rules/fundtables.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>

namespace tamso {

namespace {

// Sorts rows made stock by stock (by CodeID) by fund, keeping their order within a fund: one
// counting pass instead of a sort. Each fund has at most one row per stock (and date), so the
// result is the order by (smID, CodeID[, date]) any sort gives; rows made otherwise are
// sorted after.
template <typename Row, typename Before> void spreadByFund(std::vector<Row>& rows, Before before) {
    int funds = 0;
    for (const Row& row : rows) {
        if (row.smID < 0)
            return std::stable_sort(rows.begin(), rows.end(), before);
        funds = std::max(funds, row.smID + 1);
    }
    std::vector<std::size_t> next(static_cast<std::size_t>(funds) + 1, 0);
    for (const Row& row : rows)
        ++next[static_cast<std::size_t>(row.smID) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    std::vector<Row> spread(rows.size());
    for (const Row& row : rows)
        spread[next[static_cast<std::size_t>(row.smID)]++] = row;
    rows.swap(spread);
    if (!std::is_sorted(rows.begin(), rows.end(), before))
        std::stable_sort(rows.begin(), rows.end(), before);
}

// Each fund's per-period totals, from its history rows (ordered by fund, stock and date):
// the values of a period are summed by stock.
void addFundPeriodTotals(std::vector<HoldingHistoryRow>::const_iterator first,
                         std::vector<HoldingHistoryRow>::const_iterator last,
                         std::vector<std::pair<int, double>>& values,
                         std::vector<HoldingPeriodRow>& periods) {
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
            periods.push_back({first->smID, date, value, 1});
        }
    }
}

} // namespace

void orderByFund(AnalysisResult& result) {
    const auto byFundAndStock = [](const auto& a, const auto& b) {
        return std::tie(a.smID, a.codeID) < std::tie(b.smID, b.codeID);
    };
    spreadByFund(result.records, byFundAndStock);
    spreadByFund(result.recentHoldings, byFundAndStock);
    spreadByFund(result.history, [](const HoldingHistoryRow& a, const HoldingHistoryRow& b) {
        return std::tie(a.smID, a.codeID, a.reportDate) < std::tie(b.smID, b.codeID, b.reportDate);
    });
}

std::vector<SectorPreferenceRow> sectorPreferences(const std::vector<OperationRecordRow>& records) {
    std::vector<std::pair<int, int>> plates;
    plates.reserve(records.size());
    for (const OperationRecordRow& record : records)
        plates.emplace_back(record.smID, record.plateID);
    std::sort(plates.begin(), plates.end());
    std::vector<SectorPreferenceRow> preferences;
    for (const auto& [smID, plate] : plates) {
        if (!preferences.empty() && preferences.back().smID == smID &&
            preferences.back().plateID == plate)
            preferences.back().optCount += 1;
        else
            preferences.push_back({smID, plate, 1});
    }
    return preferences;
}

std::vector<HoldingPeriodRow> periodTotals(const std::vector<HoldingHistoryRow>& history) {
    std::vector<HoldingPeriodRow> periods;
    std::vector<std::pair<int, double>> values; // ReportDate, Value of one fund
    for (auto first = history.begin(); first != history.end();) {
        auto last = first;
        while (last != history.end() && last->smID == first->smID)
            ++last;
        addFundPeriodTotals(first, last, values, periods);
        first = last;
    }
    return periods;
}

} // namespace tamso
