#pragma once

#include "analysis/analysisresult.h"

#include <vector>

namespace tamso {

// The per-fund tables in their written order, and the two that follow from them.

// Orders the records, recent holdings and history rows, made stock by stock, by smID, then
// CodeID (then ReportDate).
void orderByFund(AnalysisResult& result);

// Formula 10: T_smLove from the records: per manager and PlateID, the number of its records.
std::vector<SectorPreferenceRow> sectorPreferences(const std::vector<OperationRecordRow>& records);

// Formula 14: T_smPeriod from the history rows ordered by fund: per manager and period with a
// holding, the sum of the values of its rows with Change 1 to 4 (added in CodeID order) and their
// number.
std::vector<HoldingPeriodRow> periodTotals(const std::vector<HoldingHistoryRow>& history);

} // namespace tamso
