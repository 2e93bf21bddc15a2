#pragma once

#include "analysis/kernels/plainpricerow.h"
#include "analysis/parallel/asofgate.h"
#include "analysis/read/inputreport.h"
#include "analysis/rules/rawmarket.h"

#include <QString>

#include <vector>

namespace tamso {

// How a reading of prices.csv in parts ended.
enum class PartsOutcome {
    Summed,     // the sums are in the market and the parts' reports in the report
    OutOfOrder, // a stock's days came apart (maybe in two parts) or out of order
    Redo,       // the parts did not meet (a quoted line break at a cut) or one failed
};

// Reads prices.csv in the parts between the cuts, each on a thread of its own (the first on this
// one), and joins them in file order: the summaries and quarters as one reading in order would
// have made them, the lines of each part's report moved on by the lines before it.
PartsOutcome readPriceParts(const QString& folder, RawMarket& market,
                            const std::vector<int>& codeIndex, InputReport& report, AsOfGate& asOf,
                            const PriceColumns& columns, qint64 dataBegin, qint64 firstLine,
                            const std::vector<qint64>& cuts);

// How many parts prices.csv is read in: one per core, each of at least kMinPartBytes.
int pricePartCount(qint64 bytes);

} // namespace tamso
