#pragma once

#include <QDate>
#include <QString>

namespace tamso {

// "2012年1季度": the year and quarter of a report date yyyymmdd (a month outside 1..12 is held
// within it).
QString reportPeriodText(qint32 reportDate);
// "12Q1": the short form for chart labels.
QString shortReportPeriodText(qint32 reportDate);
// The last report period (quarter end, yyyymmdd) on or before date.
qint32 reportPeriodOn(const QDate& date);
// The report period after / before reportDate (a date between quarter ends counts as lying in
// the quarter it falls in: the next period is that quarter's end).
qint32 nextReportPeriod(qint32 reportDate);
qint32 previousReportPeriod(qint32 reportDate);

} // namespace tamso
