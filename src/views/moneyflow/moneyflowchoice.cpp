/*
 * Maps the money-flow choice indexes to request values and a copy file name, and advances the busy
 * gauge by one step that wraps before the maximum.
 */
#include "views/moneyflow/moneyflowchoice.h"

#include <span>

namespace tamso {

int moneyFlowMarket(int marketIndex) {
    // Market index 0 becomes 1.
    return marketIndex + 1;
}

int moneyFlowPeriod(int modeIndex, int dayIndex) {
    // The day group lists the periods after real time, in order.
    const std::span<const int> days = std::span(kMoneyFlowPeriods).subspan(1);
    if (modeIndex == 0)
        return 0;
    if (dayIndex < 0 || dayIndex >= int(days.size()))
        return 0;
    return days[std::size_t(dayIndex)];
}

QString moneyFlowCopyName(int kind, int period) {
    // Kind 2 with period 5 gives "25.txt".
    return QString::number(kind) + QString::number(period) + QStringLiteral(".txt");
}

int nextBusyGaugeValue(int value, int maximum) {
    const int next = value + 1;
    // With maximum 50, value 48 steps to 49, which equals maximum - 1 and wraps to 0. The gauge
    // climbs 0..48 and never reaches 50.
    return next == maximum - 1 ? 0 : next;
}

} // namespace tamso
