#pragma once

#include "views/ranking/fundrow.h"

#include <QStringView>

#include <vector>

namespace tamso {

struct ReferenceTables;

// The list row (1 = first listed fund) of the fund with this name, 0 when it is not listed.
// Funds are matched by name: the name stays while a fund's number may change between data sets.
int listRowOfFund(const std::vector<FundSummary>& listed, const ReferenceTables& tables,
                  QStringView name);

} // namespace tamso
