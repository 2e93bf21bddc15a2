#pragma once

#include "analysis/read/inputreport.h"
#include "analysis/rules/rawmarket.h"

#include <QString>

#include <vector>

namespace tamso {

// The three small raw files. Each reads its file whole; bad rows are skipped and counted in
// report. Throws AnalysisInputError when a required file or column is missing or stocks.csv or
// index.csv has no usable row.

// stocks.csv: one stock per code, by code. A code given again with another name or sector is a
// stock renamed (ST and back, a new sector): its last row counts, the others are reported.
std::vector<RawStock> readStocks(const QString& folder, InputReport& report);

// bonus.csv (optional) into market.bonus: each stock's events by date. codeIndex: the stock of
// each six-digit code, -1 for none.
void readBonus(const QString& folder, RawMarket& market, const std::vector<int>& codeIndex,
               InputReport& report);

// index.csv into market.index.
void readIndex(const QString& folder, RawMarket& market, InputReport& report);

} // namespace tamso
