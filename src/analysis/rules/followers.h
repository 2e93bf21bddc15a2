#pragma once

#include "analysis/rules/followbacktest.h"
#include "analysis/rules/holdingtables.h"
#include "analysis/rules/rawmarket.h"

#include <span>
#include <vector>

namespace tamso {

// Backtests following every manager: hands the rules the index's days, each stock's daily
// total-return prices as read, the lists of the visible rows and each manager's rows in them.
// rows are the visible rows at the market's as-of date, each stock's together; managers as
// numberManagers gives them for rows.
FollowTables backtestManagers(const RawMarket& market, std::span<const HolderRow> rows,
                              const ManagerNumbers& managers, double cost);

} // namespace tamso
