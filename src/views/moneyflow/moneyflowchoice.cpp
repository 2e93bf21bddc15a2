#include "views/moneyflow/moneyflowchoice.h"

#include <array>

namespace tamso {

int moneyFlowMarket(int marketIndex) {
    return marketIndex + 1;
}

int moneyFlowPeriod(int modeIndex, int dayIndex) {
    static constexpr std::array<int, 4> kDays = {1, 5, 10, 20};
    if (modeIndex == 0)
        return 0;
    if (dayIndex < 0 || dayIndex >= int(kDays.size()))
        return 0;
    return kDays[std::size_t(dayIndex)];
}

QString moneyFlowCopyName(int kind, int period) {
    return QString::number(kind) + QString::number(period) + QStringLiteral(".txt");
}

int nextBusyGaugeValue(int value, int maximum) {
    const int next = value + 1;
    return next == maximum - 1 ? 0 : next;
}

bool acceptIndustryPanelHeight(int height) {
    return height > kIndustryPanelMinimumHeight;
}

} // namespace tamso
