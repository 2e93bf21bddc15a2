#pragma once

#include "platform/serviceaddress.h"

#include <QString>

namespace tamso {

// The list kinds of the money-flow service, as the view's list buttons carry them.
inline constexpr int kStockListKind = int(MoneyFlowList::Stocks);
inline constexpr int kIndustryListKind = int(MoneyFlowList::Industries);

// The markets of the stock list: 1 Shanghai A shares, 2 Shenzhen A shares.
inline constexpr int kShanghaiMarket = 1;
inline constexpr int kShenzhenMarket = 2;

// The market chosen by the item index of the market group (0 上证A股, 1 深证A股).
int moneyFlowMarket(int marketIndex);

// The period sent after "d=": 0 while the mode group is at 实时查看 (index 0); otherwise the days
// of the day group's item (1日, 5日, 10日, 20日), 0 when no day is chosen.
int moneyFlowPeriod(int modeIndex, int dayIndex);

// The local copy of a reply in the data folder: kind and period in decimal, then ".txt"
// ("110.txt" for stocks over ten days).
QString moneyFlowCopyName(int kind, int period);

// One tick of the busy gauge: one step up, back to 0 on reaching maximum - 1, so the gauge never
// reaches the maximum at which the dialog would close itself.
int nextBusyGaugeValue(int value, int maximum);

// The industry panel may be dragged to any height above this, never to it or below.
inline constexpr int kIndustryPanelMinimumHeight = 120;

} // namespace tamso
