#pragma once

#include "analysis/parallel/asofgate.h"
#include "analysis/read/inputreport.h"
#include "analysis/rules/rawmarket.h"

#include <QString>

#include <vector>

namespace tamso {

// Reads prices.csv into market's price summaries, summed for the as-of date asOf settles. parts:
// how many parts it is read in at the same time (0: one per core for a big file).
void readPrices(const QString& folder, RawMarket& market, const std::vector<int>& codeIndex,
                InputReport& report, AsOfGate& asOf, int parts);

} // namespace tamso
