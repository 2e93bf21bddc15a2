#pragma once

#include "analysis/rules/rawmarket.h"

#include <QString>

#include <string_view>

namespace tamso {

// The rules of docs/analysis.md that say which holder rows count and whose they are.

// Formula 2: a row is a private fund's when its 股东性质 is "私募基金", or when it is empty and the
// 股东名称 contains "私募" (RawMarket::isPrivate combines the two for a row).
bool isPrivateNature(std::string_view nature);
bool nameSaysPrivate(std::string_view holderName);

// Formula 2: the manager of a private fund's holder name: the text before the first "-" or "－",
// trimmed (the whole name when there is none). Empty when nothing precedes the dash.
QString managerName(const QString& holderName);

// Formulas 1 and 3: why a good row is not visible at the as-of date (announced after the index's
// last day or after the as-of date, a report date that is not a quarter end or is after it, a
// stock without a price by the report date); nullptr when it is visible.
const char* invisibilityReason(const HolderRow& row, int asOf, int lastIndexDay,
                               const StockPriceSummary& prices);

} // namespace tamso
