#include "views/ranking/rankingqueries.h"

#include "platform/tablefile.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace tamso {

QString RankListHeader() {
    return QStringLiteral("排名,私募名称,浮动盈亏,平均回报率,当前资金量,累计回报率,年化收益率,"
                          "操作股票数,盈利股票数,盈利股票占比,持股最长时间,平均持股时间");
}

QString NearHeader() {
    return QStringLiteral("序号,股票名称,投入资金,私募动向,浮动盈亏,对比大盘");
}

QString AllHeader() {
    return QStringLiteral("序号,股票名称,投入资金,平均回报率,持股时间,所属行业");
}

RankingQueries::RankingQueries(MemDatabase* database)
    : Qry_smPHB(database)
    , Qry_Near(database)
    , Qry_All(database)
    , Qry_Love(database)
    , Qry_NearMax(database)
    , Qry_AllMax(database) {}

void RankingQueries::prepare() {
    Qry_smPHB.close();
    Qry_smPHB.setSql(QStringLiteral("select * from T_smPHB order by DriftGainRate desc"));
    Qry_Near.close();
    Qry_Near.setSql(
        QStringLiteral("select * from T_smNear where smID=:smID order by DriftGainRate desc"));
    Qry_All.close();
    Qry_All.setSql(
        QStringLiteral("select * from T_smAll where smID=:smID order by DriftGainRate desc"));
    Qry_Love.close();
    Qry_Love.setSql(
        QStringLiteral("select * from T_smLove where smID=:smID order by OptCount desc limit 4"));
    Qry_NearMax.close();
    Qry_NearMax.setSql(
        QStringLiteral("select max(Amount) as Amount from T_smNear where smID=:smID"));
    Qry_AllMax.close();
    Qry_AllMax.setSql(QStringLiteral("select max(Amount) as Amount from T_smAll where smID=:smID"));
}

QStringList LoadRankingTables(MemDatabase& db, const QString& dataDir) {
    QStringList loaded;
    const QDir dir(dataDir);
    for (const RankingTableFile& file : kRankingTableFiles) {
        const QString path = dir.filePath(QString::fromUtf16(file.fileName));
        if (!QFileInfo::exists(path))
            continue;
        try {
            loaded.append(LoadTableFile(db, path));
        } catch (const std::exception&) {
            // A damaged file counts as a missing one: the view shows its table's data as absent.
        }
    }
    return loaded;
}

} // namespace tamso
