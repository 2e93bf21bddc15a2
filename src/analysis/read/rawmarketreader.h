#pragma once

#include "analysis/read/inputreport.h"
#include "analysis/rules/rawmarket.h"

#include <QString>

namespace tamso {

// Reads the raw files of folder, summing prices for the as-of date asOf (0: the latest 公告日 of
// the good rows of holders.csv). Bad rows are skipped and counted in report. Throws
// AnalysisInputError when a required file or column is missing, a file is not UTF-8 CSV, or
// stocks.csv, prices.csv or index.csv has no good row. prices.csv is read in priceParts parts at
// the same time (0: one per core for a big file); the result is the same for any number.
RawMarket readRawMarket(const QString& folder, InputReport& report, int asOf = 0,
                        int priceParts = 0);

} // namespace tamso
