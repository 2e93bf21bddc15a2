/*
 * Accumulates each manager's records and recent holdings into totals, then turns those totals into
 * one ranking row.
 */
#include "analysis/rules/ranking.h"

#include "analysis/rules/rates.h"
#include "analysis/rules/rawfields.h"

#include <algorithm>

namespace tamso {

int returnBand(int rate) {
    // For example, 10000 gives band 0, 5000 band 1, 0 band 2 and -1 band 3.
    return rate >= 10000 ? 0 : rate >= 3000 ? 1 : rate >= 0 ? 2 : 3;
}

void ManagerTotals::addRecord(int rate, int holdTime, double returnedValue, double investedValue) {
    records += 1;
    rateSum += rate;
    // A rate of exactly 0 lands in band 2 but is not counted as a gain.
    gains += rate > 0 ? 1 : 0;
    returned += returnedValue;
    invested += investedValue;
    longTime = std::max(longTime, holdTime);
    holdSum += holdTime;
    bands[static_cast<std::size_t>(returnBand(rate))] += 1;
}

void ManagerTotals::addRecentHolding(double amount, int rate, double value) {
    nearAmount += amount;
    nearWeighted += amount * rate;
    nearValue += value;
}

FundRankRow rankingRow(int smID, const QString& smName, const ManagerTotals& t, int asOf) {
    FundRankRow row;
    row.smID = smID;
    row.smName = smName;
    row.dataTime = asOf;
    row.firstTime = t.firstTime;
    // Amount-weighted mean of the recent holdings' rates: amounts 100 and 300 at rates 1000 and
    // 2000 give 700000 / 400 = 1750. It is 0 when there are no recent holdings.
    row.driftGainRate = t.nearAmount > 0 ? roundHalfEvenToInt(t.nearWeighted / t.nearAmount) : 0;
    row.avgRate =
        t.records > 0 ? roundHalfEvenToInt(static_cast<double>(t.rateSum) / t.records) : 0;
    // Taken from the summed returns and costs, so large positions weigh more here than in avgRate.
    row.totalRate = rateOf(t.returned / t.invested - 1);
    // Spans the days from the manager's first announcement to the as-of date.
    row.yearRate = yearRateOf(row.totalRate, dayNumber(asOf) - dayNumber(t.firstTime));
    row.twoOptCount = t.records;
    row.twoGainCount = t.gains;
    row.gainRate = t.records > 0 ? rateOf(static_cast<double>(t.gains) / t.records) : 0;
    row.curSum = t.nearValue;
    row.longTime = t.longTime;
    row.avgTime =
        t.records > 0 ? roundHalfEvenToInt(static_cast<double>(t.holdSum) / t.records) : 0;
    row.twoReturn = t.bands;
    return row;
}

} // namespace tamso
