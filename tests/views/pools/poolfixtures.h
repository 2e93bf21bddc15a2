#pragma once

#include "../damagedtablefile.h"
#include "data/referencetables.h"
#include "platform/analysistables.h"
#include "platform/tablefile.h"
#include "views/pools/pooldefinition.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <vector>

namespace tamso::test {

// One record of a pool table file as the tests write it.
struct PoolFixtureRow {
    qint64 codeId;
    qint64 smRate;
    QString smCount;
    double curSum;
    qint64 dataTime = 20120331;
};

// Writes the pool's table file into dir with the fields of the real pool tables.
inline void writePoolFile(const QString& dir, const PoolDefinition& pool,
                          const std::vector<PoolFixtureRow>& rows) {
    TableFileWriter writer = openTableFileWriter(dir, kPoolTables[std::size_t(pool.tag - 1)]);
    for (const PoolFixtureRow& row : rows)
        writer.addRow({row.codeId, row.smRate, row.smCount, row.curSum, row.dataTime});
    writer.finish();
}

// Stock code table of the tests: record i is (code, name) i.
inline void fillCodes(ReferenceTables& tables,
                      const std::vector<std::pair<QString, QString>>& stocks) {
    QByteArray data;
    for (const auto& [code, name] : stocks)
        data += makeCodeRecord(code, name);
    tables.codes.setData(data);
}

// Stocks 0..n-1 named "股n" with codes 600000 + n.
inline void fillNumberedCodes(ReferenceTables& tables, int n) {
    std::vector<std::pair<QString, QString>> stocks;
    for (int i = 0; i < n; ++i)
        stocks.emplace_back(QString::number(600000 + i), QStringLiteral("股%1").arg(i));
    fillCodes(tables, stocks);
}

} // namespace tamso::test
