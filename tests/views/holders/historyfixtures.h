/*
 * Writes holding-history table files for the holders tests and fills the reference name tables
 * they look up. writeHistFile stores every HistFixture field in column order, while
 * writeHistFileWithoutShareChange writes the same rows under a column list one column short, so
 * readers must work out the change themselves. fillHistoryNames appends records in order, so
 * record i names the holder or stock with id i.
 */
#pragma once

#include "data/referencetables.h"
#include "platform/analysistables.h"
#include "platform/tablefile.h"

#include <QString>

#include <vector>

namespace tamso::test {

// One T_smHist record.
struct HistFixture {
    qint64 smID;
    qint64 codeId;
    qint64 reportDate;
    double shares;
    double value;
    qint64 change;
    // Defaults to 0 so fixtures can be written with six values.
    double shareChange = 0; // bonus-adjusted, in this period's shares
};

inline void writeHistFile(const QString& dir, const std::vector<HistFixture>& rows) {
    TableFileWriter writer = openTableFileWriter(dir, kHoldingHistoryTable);
    for (const HistFixture& r : rows)
        writer.addRow({r.smID, r.codeId, r.reportDate, r.shares, r.value, r.change, r.shareChange});
    writer.finish();
}

// T_smHist as data written before it had its ShareChange column.
inline void writeHistFileWithoutShareChange(const QString& dir,
                                            const std::vector<HistFixture>& rows) {
    std::vector<TableColumn> columns = tableColumns(kHoldingHistoryTable);
    // Drops the last column, ShareChange, so the six values per row below line up with the
    // remaining columns.
    columns.pop_back();
    TableFileWriter writer(tableFilePath(dir, kHoldingHistoryTable),
                           QString::fromLatin1(kHoldingHistoryTable.tableName), columns);
    for (const HistFixture& r : rows)
        writer.addRow({r.smID, r.codeId, r.reportDate, r.shares, r.value, r.change});
    writer.finish();
}

// Holder names "私募n" for smID n, and stock codes 600000 + n named "股n".
inline void fillHistoryNames(ReferenceTables& tables, int funds, int stocks) {
    QByteArray holders;
    for (int i = 0; i < funds; ++i)
        holders += makeNameRecord(QStringLiteral("私募%1").arg(i), kHolderRecordSize);
    tables.holders.setData(holders);
    QByteArray codes;
    for (int i = 0; i < stocks; ++i)
        codes += makeCodeRecord(QString::number(600000 + i), QStringLiteral("股%1").arg(i));
    tables.codes.setData(codes);
}

} // namespace tamso::test
