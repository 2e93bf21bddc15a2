/*
 * Turns report dates written as yyyymmdd integers into period labels and moves between quarter
 * ends (0331, 0630, 0930, 1231). The stepping functions compare only the month-and-day part, so
 * they need no QDate and accept any date that lies between quarter ends.
 */
#include "data/reportperiod.h"

#include <algorithm>

namespace tamso {

namespace {

int quarterOfReportDate(qint32 reportDate) {
    // The month is clamped into 1..12 before (m + 2) / 3 maps it to a quarter: month 5 gives 7 / 3
    // = 2, month 0 gives 1 and month 13 gives 4.
    return (std::clamp(reportDate / 100 % 100, 1, 12) + 2) / 3;
}

} // namespace

QString reportPeriodText(qint32 reportDate) {
    return QStringLiteral("%1年%2季度")
        .arg(reportDate / 10000)
        .arg(quarterOfReportDate(reportDate));
}

QString shortReportPeriodText(qint32 reportDate) {
    return QStringLiteral("%1Q%2")
        .arg(reportDate / 10000 % 100, 2, 10, QLatin1Char('0'))
        .arg(quarterOfReportDate(reportDate));
}

qint32 reportPeriodOn(const QDate& date) {
    static constexpr int kEnds[4][2] = {{3, 31}, {6, 30}, {9, 30}, {12, 31}};
    const int quarter = (date.month() - 1) / 3; // the quarter the date is in
    const int y = date.year();
    const auto ymd = [](int year, int month, int day) { return year * 10000 + month * 100 + day; };
    const qint32 end = ymd(y, kEnds[quarter][0], kEnds[quarter][1]);
    // A date that is itself a quarter end is its own period: 2012-06-30 gives 20120630, but
    // 2012-06-29 falls back to 20120331.
    if (date.month() == kEnds[quarter][0] && date.day() == kEnds[quarter][1])
        return end;
    if (quarter == 0)
        return ymd(y - 1, 12, 31);
    return ymd(y, kEnds[quarter - 1][0], kEnds[quarter - 1][1]);
}

qint32 nextReportPeriod(qint32 reportDate) {
    const int year = reportDate / 10000;
    const int monthDay = reportDate % 10000;
    // For example, 20120415 has monthDay 415, which is not below 331 but is below 630, so it gives
    // 20120630. A date on 1231 moves on to the next year's 0331.
    if (monthDay < 331)
        return year * 10000 + 331;
    if (monthDay < 630)
        return year * 10000 + 630;
    if (monthDay < 930)
        return year * 10000 + 930;
    if (monthDay < 1231)
        return year * 10000 + 1231;
    return (year + 1) * 10000 + 331;
}

qint32 previousReportPeriod(qint32 reportDate) {
    const int year = reportDate / 10000;
    const int monthDay = reportDate % 10000;
    if (monthDay > 1231)
        return year * 10000 + 1231;
    if (monthDay > 930)
        return year * 10000 + 930;
    if (monthDay > 630)
        return year * 10000 + 630;
    if (monthDay > 331)
        return year * 10000 + 331;
    // A date on or before 0331 steps back into last year: 20120331 gives 20111231.
    return (year - 1) * 10000 + 1231;
}

} // namespace tamso
