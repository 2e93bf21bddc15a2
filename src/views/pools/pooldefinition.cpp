/*
 * Builds the four pool definitions once, each from its analysis table and column titles, and turns
 * a definition into the two SQL statements that the candidates reader runs.
 */
#include "views/pools/pooldefinition.h"

#include "platform/analysistables.h"

namespace tamso {

namespace {

PoolDefinition makePool(int tag, const QString& caption, const AnalysisTable& table,
                        const QString& countTitle) {
    // The count title becomes the fourth of six comma-separated titles, matching kPoolColumnCount.
    const QString header = QStringLiteral("排名,股票代码,股票名称,") + countTitle +
                           QStringLiteral(",私募持股占比,私募总投入资金");
    return {tag, caption, tableName(table), QString::fromLatin1(table.fileName), header};
}

} // namespace

const std::array<PoolDefinition, 4>& poolDefinitions() {
    // A function-local static, built on the first call. Later calls return the same array, so
    // findPool can hand out pointers into it.
    static const std::array<PoolDefinition, 4> pools{
        makePool(1, QStringLiteral("私募持股池"), kHeldPoolTable, QStringLiteral("总私募个数")),
        makePool(2, QStringLiteral("私募加仓池"), kAddedPoolTable, QStringLiteral("加仓私募个数")),
        makePool(3, QStringLiteral("私募入场池"), kEnteredPoolTable,
                 QStringLiteral("新进私募个数")),
        makePool(4, QStringLiteral("潜力选股池"), kPotentialPoolTable,
                 QStringLiteral("未盈利私募个数")),
    };
    return pools;
}

const PoolDefinition* findPool(int tag) {
    // Tags are 1-based: tag 4 maps to index 3, and 0 or 5 give null.
    if (tag < 1 || tag > int(poolDefinitions().size()))
        return nullptr;
    return &poolDefinitions()[std::size_t(tag - 1)];
}

QString poolQuerySql(const PoolDefinition& pool) {
    // Table names come from our own fixed list, never from input.
    return QStringLiteral("select * from ") + pool.table +
           QStringLiteral(" order by smRate desc limit %1").arg(kPoolListSize);
}

QString poolMaxCapitalSql(const PoolDefinition& pool) {
    // The subquery repeats the listing's order and limit. With 300 rows in a table, the maximum
    // covers only the top kPoolListSize by share, which are the rows that get bars.
    return QStringLiteral("select max(CurSum) as CurSum from (select * from ") + pool.table +
           QStringLiteral(" order by smRate desc limit %1)").arg(kPoolListSize);
}

} // namespace tamso
