#pragma once

namespace tamso {

// When a stock's latest disclosed list still describes its holders: on day t, a list is current
// when its report period is one of the three latest quarter ends on or before t (on 20250429:
// 20250331, 20241231 and 20240930, not 20240630). Lists come out up to four months after their
// quarter, so in reporting season a stock whose next list is not out yet still counts. The pools
// and the follower backtest use this rule alike (docs/analysis.md).

// The third latest quarter end on or before date: lists of this period or later are current.
int oldestCurrentPeriod(int date);

// Whether a list of period is current on date (a quarter end from oldestCurrentPeriod(date) to
// date).
bool isCurrentPeriod(int period, int date);

} // namespace tamso
