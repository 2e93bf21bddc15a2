#pragma once

#include "analysis/analysisinputerror.h"
#include "analysis/analysisresult.h"
#include "analysis/read/inputreport.h"
#include "analysis/rules/followbacktest.h"
#include "analysis/rules/rawmarket.h"

#include <QString>

namespace tamso {

struct AnalysisOptions {
    int asOf = 0;                           // yyyymmdd; 0: the latest 公告日 of holders.csv
    double followCost = kDefaultFollowCost; // the follower backtest's cost per traded value
};

// Computes every table from the raw market at its as-of date (see docs/analysis.md for the
// formulas). Rows the formulas cannot use are skipped and counted in report. Throws
// AnalysisInputError when no holder row is usable. followCost: the follower backtest's cost per
// traded value.
AnalysisResult analyzeMarket(RawMarket market, InputReport& report,
                             double followCost = kDefaultFollowCost);

// Reads the raw files of folder and analyses them.
AnalysisResult analyzeRawFolder(const QString& folder, const AnalysisOptions& options,
                                InputReport& report);

} // namespace tamso
