#pragma once

#include "analysis/analysisresult.h"
#include "analysis/inputreport.h"
#include "analysis/rawmarket.h"
#include "analysis/rules/followbacktest.h"

#include <QString>

namespace tamso {

struct AnalysisOptions {
    int asOf = 0;                           // yyyymmdd; 0: the latest 公告日 of holders.csv
    double followCost = kDefaultFollowCost; // the follower backtest's cost per traded value
};

// Computes every table from the raw market (see docs/analysis.md for the formulas). Rows the
// formulas cannot use are skipped and counted in report. Throws AnalysisInputError when no
// holder row is usable, and std::invalid_argument when the market's prices were summed for
// another as-of date (readRawMarket must be given options.asOf).
AnalysisResult analyzeMarket(RawMarket market, const AnalysisOptions& options, InputReport& report);

// Reads the raw files of folder and analyses them.
AnalysisResult analyzeRawFolder(const QString& folder, const AnalysisOptions& options,
                                InputReport& report);

} // namespace tamso
