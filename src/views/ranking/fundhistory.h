#pragma once

#include "grid/periodchart.h"

#include <QString>

#include <vector>

namespace tamso {

class MemDatabase;

// A fund's holdings value (CurSum) and number of stocks (StockCount) per report period from
// T_smPeriod, oldest first. Throws std::runtime_error when the table is not loaded.
std::vector<PeriodChartPoint> readFundHistory(MemDatabase& db, qint32 smID);

// What the profile's history chart shows for one fund: its periods, or, when there are none,
// the reason (no history table, no periods of this fund, a table that cannot be read).
struct FundHistoryChart {
    std::vector<PeriodChartPoint> points;
    QString emptyText;
};

// Never throws: a failed read is logged and becomes the chart's empty text.
FundHistoryChart fundHistoryChart(MemDatabase& db, qint32 smID);
// No fund selected: an empty chart without text.
FundHistoryChart noFundHistoryChart();
// Shows it in chart, with the series names of the fund history.
void showFundHistoryChart(PeriodChart& chart, FundHistoryChart history);

} // namespace tamso
