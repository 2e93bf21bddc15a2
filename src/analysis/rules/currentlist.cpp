/*
 * Finds the oldest quarter end whose lists still count on a date, and tests a report period
 * against it.
 */
#include "analysis/rules/currentlist.h"

#include "analysis/rawfields.h"

namespace tamso {

int oldestCurrentPeriod(int date) {
    static constexpr int kQuarterEnds[] = {331, 630, 930, 1231};
    int year = date / 10000;
    const int monthDay = date % 10000;
    int quarter = 3; // of the latest quarter end on or before date
    while (quarter >= 0 && monthDay < kQuarterEnds[quarter])
        --quarter;
    if (quarter < 0) {
        quarter = 3;
        --year;
    }
    // Quarters are numbered year×4+index, so going back two is plain subtraction: 20250429 gives
    // 8098, which is 20240930.
    const int oldest = year * 4 + quarter - 2;
    return oldest / 4 * 10000 + kQuarterEnds[oldest % 4];
}

bool isCurrentPeriod(int period, int date) {
    return isQuarterEnd(period) && period >= oldestCurrentPeriod(date) && period <= date;
}

} // namespace tamso
