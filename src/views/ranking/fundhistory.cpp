/*
 * Reads one fund's per-period holdings history from T_smPeriod and turns it into what the profile
 * chart shows. readFundHistory runs the query and may throw; fundHistoryChart wraps it, choosing
 * an empty text when the table is missing, the fund has no periods, or the read fails.
 * showFundHistoryChart then hands the points and series names to the chart.
 */
#include "views/ranking/fundhistory.h"

#include "grid/uilog.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"

#include <exception>

namespace tamso {

std::vector<PeriodChartPoint> readFundHistory(MemDatabase& db, qint32 smID) {
    MemQuery query(&db);
    query.setSql(QStringLiteral("select ReportDate, CurSum, StockCount from T_smPeriod where "
                                "smID = :fund order by ReportDate"));
    query.setParam(u"fund", smID);
    query.open();
    std::vector<PeriodChartPoint> points;
    // Rows arrive ordered by ReportDate, so the points are oldest first, as the chart expects.
    for (query.first(); !query.eof(); query.next())
        points.push_back({query.fieldAsInt(u"ReportDate"), query.fieldAsDouble(u"CurSum"),
                          query.fieldAsInt(u"StockCount")});
    query.close();
    return points;
}

FundHistoryChart fundHistoryChart(MemDatabase& db, qint32 smID) {
    FundHistoryChart history;
    // Checking the table first reports a missing download separately from a read failure, which
    // would otherwise surface as an exception.
    if (!db.hasTable(u"T_smPeriod")) {
        history.emptyText = QStringLiteral("没有私募历史数据，请进行盘后数据下载！");
        return history;
    }
    // Points are assigned only when the whole read returns. A throw leaves the chart with no
    // points and the can't-read text.
    try {
        history.points = readFundHistory(db, smID);
        if (history.points.empty())
            history.emptyText = QStringLiteral("没有该私募的历史数据");
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "history of fund" << smID << "not read:" << error.what();
        history.points.clear();
        history.emptyText = QStringLiteral("历史数据无法读取");
    }
    return history;
}

FundHistoryChart noFundHistoryChart() {
    return {};
}

void showFundHistoryChart(PeriodChart& chart, FundHistoryChart history) {
    chart.setEmptyText(history.emptyText);
    chart.setSeries(std::move(history.points), QStringLiteral("持股市值"),
                    QStringLiteral("持股只数"));
}

} // namespace tamso
