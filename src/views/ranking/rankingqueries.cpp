/*
 * Holds the header texts of the three grids, the SQL of the view's six queries and the loading of
 * the view's table files. prepare closes each query before it sets that query's SQL.
 */
#include "views/ranking/rankingqueries.h"

#include "grid/dataview.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace tamso {

QString rankListHeader() {
    // Twelve names, matching kRankListColumns; the holding headers below have six each, matching
    // kHoldingColumns.
    return QStringLiteral("排名,私募名称,浮动盈亏,平均回报率,当前资金量,累计回报率,年化收益率,"
                          "操作股票数,盈利股票数,盈利股票占比,持股最长时间,平均持股时间");
}

QString recentHoldingsHeader() {
    return QStringLiteral("序号,股票名称,投入资金,私募动向,浮动盈亏,对比大盘");
}

QString fullRecordHeader() {
    return QStringLiteral("序号,股票名称,投入资金,平均回报率,持股时间,所属行业");
}

RankingQueries::RankingQueries(MemDatabase* database)
    : rankList(database)
    , recentHoldings(database)
    , fullRecord(database)
    , preference(database)
    , recentLargest(database)
    , fullLargest(database) {}

void RankingQueries::prepare() {
    rankList.close();
    // Highest DriftGainRate first, so row 1 of the list is the top-ranked fund.
    rankList.setSql(QStringLiteral("select * from T_smPHB order by DriftGainRate desc"));
    recentHoldings.close();
    recentHoldings.setSql(
        QStringLiteral("select * from T_smNear where smID=:smID order by DriftGainRate desc"));
    fullRecord.close();
    fullRecord.setSql(
        QStringLiteral("select * from T_smAll where smID=:smID order by DriftGainRate desc"));
    preference.close();
    preference.setSql(
        QStringLiteral("select * from T_smLove where smID=:smID order by OptCount desc limit 4"));
    recentLargest.close();
    recentLargest.setSql(
        QStringLiteral("select max(Amount) as Amount from T_smNear where smID=:smID"));
    fullLargest.close();
    fullLargest.setSql(
        QStringLiteral("select max(Amount) as Amount from T_smAll where smID=:smID"));
}

ViewTableReport loadRankingTableReport(MemDatabase& db, const QString& dataDir) {
    // A damaged file counts as a missing one: the view shows its table's data as absent.
    return loadViewTables(db, dataDir, kRankingTables);
}

QStringList loadRankingTables(MemDatabase& db, const QString& dataDir) {
    // Drops the report's errors; a caller that must report damaged files uses the report form.
    return loadRankingTableReport(db, dataDir).loaded;
}

} // namespace tamso
