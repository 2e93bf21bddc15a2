#pragma once

#include "analysis/rawmarket.h"
#include "analysis/rules/followbacktest.h"

#include <functional>
#include <span>
#include <vector>

namespace tamso {

// Backtests following every manager: hands the rules the index's days, each stock's daily
// total-return prices as read, the lists of the visible rows and each manager's rows in them.
// rows are the visible rows, each stock's together; smIdOf gives a row's smID (-1 for a row that
// is not a private fund's); firstTimes the FirstTime of each smID.
FollowTables backtestManagers(const RawMarket& market, std::span<const HolderRow> rows,
                              const std::function<int(const HolderRow&)>& smIdOf,
                              const std::vector<int>& firstTimes, int asOf, double cost);

} // namespace tamso
