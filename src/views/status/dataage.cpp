/*
 * Reads the newest data day and the newest report period from two in-memory tables, judges whether
 * that period is stale against a given day, and formats both into one status line. readDataAge
 * runs one max() query per table through latestOf, which turns a missing table, an empty or null
 * result and any std::exception into 0. dataAgeText shows each 0 as "无" and adds the stale marker
 * when isDataOld holds.
 */
#include "views/status/dataage.h"

#include "data/reportperiod.h"
#include "grid/uilog.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"

#include <exception>

namespace tamso {

namespace {

// The query must name its single result column Latest, the field read below.
qint32 latestOf(MemDatabase& db, QStringView table, const QString& sql) {
    if (!db.hasTable(table))
        return 0;
    try {
        MemQuery query(&db);
        query.setSql(sql);
        query.open();
        const qint32 value =
            query.eof() || query.fieldIsNull(u"Latest") ? 0 : query.fieldAsInt(u"Latest");
        query.close();
        return value;
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "data age not read from" << table << ":" << error.what();
        return 0;
    }
}

QString ymdText(qint32 ymd) {
    // Splits a yyyymmdd integer: 20250930 gives year 2025, month 9, day 30; an impossible date
    // such as month 13 yields "无" instead of a broken string.
    const QDate date(ymd / 10000, ymd / 100 % 100, ymd % 100);
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("无");
}

} // namespace

DataAge readDataAge(MemDatabase& db) {
    DataAge age;
    age.dataTime =
        latestOf(db, u"T_smPHB", QStringLiteral("select max(DataTime) as Latest from T_smPHB"));
    age.reportDate =
        latestOf(db, u"T_smHist", QStringLiteral("select max(ReportDate) as Latest from T_smHist"));
    return age;
}

bool isDataOld(qint32 reportDate, const QDate& today) {
    // Steps back two periods from the one containing today; a reportDate of 0 is never called old.
    const qint32 twoBefore = previousReportPeriod(previousReportPeriod(reportPeriodOn(today)));
    return reportDate != 0 && reportDate < twoBefore;
}

QString dataAgeText(const DataAge& age, const QDate& today) {
    QString text = QStringLiteral("数据日期 ") +
                   (age.dataTime ? ymdText(age.dataTime) : QStringLiteral("无")) +
                   QStringLiteral(" · 报告期 ") +
                   (age.reportDate ? reportPeriodText(age.reportDate) : QStringLiteral("无"));
    if (isDataOld(age.reportDate, today))
        text += QStringLiteral("（数据已过期）");
    return text;
}

} // namespace tamso
