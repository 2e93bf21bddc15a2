#pragma once

#include "demogenerator.h"

#include <QString>

namespace tamso {

// Simulates a market at the level of its public data and writes it as the raw files of the
// analysis engine into rawFolder: stocks.csv (stocks with sectors), prices.csv (daily closes as
// random walks, with bonus shares, splits and cash dividends moving the adjustment factor),
// bonus.csv, index.csv, and holders.csv (the top-10 free-float holder lists of every quarter
// end, announced weeks later: private-fund products that enter, add, reduce and leave beside
// mutual funds, a state holder, individuals and others). The same options give the same bytes.
// Throws std::runtime_error when a file cannot be written.
void writeDemoRawSet(const QString& rawFolder, const DemoOptions& options);

} // namespace tamso
