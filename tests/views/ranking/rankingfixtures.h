/*
 * Builds the input files and reference tables that the ranking tests load. Each fixture struct
 * holds one row of one of the four ranking tables. The write*File helpers stream those rows
 * through a TableFileWriter into a folder, and the fill* helpers put stock, sector and holder
 * names into ReferenceTables. SmallDataSet bundles one consistent set of rows across all four
 * tables. Call write before the database is loaded from the folder; fillTables does not depend on
 * the written files.
 */
#pragma once

#include "../damagedtablefile.h"
#include "data/referencetables.h"
#include "platform/analysistables.h"
#include "platform/tablefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tamso::test {

// One T_smPHB record.
struct FundFixture {
    // Defaults describe a fund with zero rates and zero counts. Rates are in hundredths of a
    // percent, so 1500 is shown as 15.00%.
    qint64 smID = 0;
    QString smName;
    qint64 driftGainRate = 0;
    double curSum = 0;
    qint64 avgRate = 0;
    qint64 totalRate = 0;
    qint64 yearRate = 0;
    qint64 gainRate = 0;
    // Counts are kept as text because they are written into the table as strings, for example
    // "35".
    QString twoOptCount = QStringLiteral("0");
    QString twoGainCount = QStringLiteral("0");
    qint64 longTime = 0;
    qint64 avgTime = 0;
    // One stock count per return band; SmallDataSet's {3, 7, 0, 2} gives bar widths 26, 60, 0 and
    // 17.
    std::array<qint64, 4> returns{};
    // Dates are yyyymmdd integers, the same form that latestDataText reads.
    qint64 firstTime = 20080305;
    qint64 dataTime = 20120119;
};

// plateId picks a sector by its position in tables.sectors, and -1 is shown as 其他板块.
struct LoveFixture {
    qint64 smID;
    qint64 plateId;
    qint64 optCount;
};

// codeId picks a stock by its position in fillStocks' list. direction 1 is shown as 增仓 and -1 as
// 减仓.
struct NearFixture {
    qint64 smID;
    qint64 codeId;
    double amount;
    qint64 direction;
    qint64 driftGainRate;
    qint64 compGrailRate;
};

struct AllFixture {
    qint64 smID;
    qint64 codeId;
    double amount;
    qint64 driftGainRate;
    qint64 holdTime;
    qint64 plateId;
};

inline QString filePath(const QString& dir, const char* name) {
    return QDir(dir).filePath(QString::fromLatin1(name));
}

inline void writePhbFile(const QString& dir, const std::vector<FundFixture>& funds) {
    // The column order differs from the struct: dataTime and firstTime follow the name, and curSum
    // follows gainRate. It must match the layout that the ranking queries read.
    TableFileWriter writer = openTableFileWriter(dir, kFundRankTable);
    for (const FundFixture& f : funds)
        writer.addRow({f.smID, f.smName, f.dataTime, f.firstTime, f.driftGainRate, f.avgRate,
                       f.totalRate, f.yearRate, f.gainRate, f.curSum, f.twoOptCount, f.twoGainCount,
                       f.longTime, f.avgTime, f.returns[0], f.returns[1], f.returns[2],
                       f.returns[3]});
    // Rows are only complete in the file after finish, so call it before loading.
    writer.finish();
}

inline void writeLoveFile(const QString& dir, const std::vector<LoveFixture>& rows) {
    TableFileWriter writer = openTableFileWriter(dir, kSectorPreferenceTable);
    for (const LoveFixture& r : rows)
        writer.addRow({r.smID, r.plateId, r.optCount});
    writer.finish();
}

inline void writeNearFile(const QString& dir, const std::vector<NearFixture>& rows) {
    TableFileWriter writer = openTableFileWriter(dir, kRecentHoldingsTable);
    for (const NearFixture& r : rows)
        writer.addRow({r.smID, r.codeId, r.amount, r.direction, r.driftGainRate, r.compGrailRate});
    writer.finish();
}

inline void writeAllFile(const QString& dir, const std::vector<AllFixture>& rows) {
    TableFileWriter writer = openTableFileWriter(dir, kOperationRecordTable);
    for (const AllFixture& r : rows)
        writer.addRow({r.smID, r.codeId, r.amount, r.driftGainRate, r.holdTime, r.plateId});
    writer.finish();
}

// Codes are numbered in list order, so the third name gets code 600002.
inline void fillStocks(ReferenceTables& tables, const std::vector<QString>& names) {
    QByteArray data;
    int i = 0;
    for (const QString& name : names)
        data += makeCodeRecord(QString::number(600000 + i++), name);
    tables.codes.setData(data);
}

// Each name gets a fixed-size record, so a sector's index is its position in the list.
inline void fillSectors(ReferenceTables& tables, const std::vector<QString>& names) {
    QByteArray data;
    for (const QString& name : names)
        data += makeNameRecord(name, kSectorRecordSize);
    tables.sectors.setData(data);
}

inline void fillHolders(ReferenceTables& tables, const std::vector<QString>& names) {
    QByteArray data;
    for (const QString& name : names)
        data += makeNameRecord(name, kHolderRecordSize);
    tables.holders.setData(data);
}

// The small data set most tests use: three funds (ids 0, 1, 2) with rates 1500, -20 and 800.
// Fund 0 has four preference sectors, two recent holdings and three records; fund 2 one sector.
struct SmallDataSet {
    std::vector<FundFixture> funds;
    std::vector<LoveFixture> love;
    std::vector<NearFixture> nearRows;
    std::vector<AllFixture> allRows;

    // Only fund 0 fills every ranking column. Funds 1 and 2 keep the defaults apart from the name,
    // the rate, the capital and a later dataTime.
    SmallDataSet() {
        FundFixture a;
        a.smID = 0;
        a.smName = QStringLiteral("阳光进取一号");
        a.driftGainRate = 1500;
        a.curSum = 250000000;
        a.avgRate = 1234;
        a.totalRate = -300;
        a.yearRate = 567;
        a.gainRate = 6000;
        a.twoOptCount = QStringLiteral("35");
        a.twoGainCount = QStringLiteral("21");
        a.longTime = 14;
        a.avgTime = 5;
        a.returns = {3, 7, 0, 2};
        FundFixture b;
        b.smID = 1;
        b.smName = QStringLiteral("稳健成长");
        b.driftGainRate = -20;
        b.curSum = -50000;
        b.dataTime = 20120331;
        FundFixture c;
        c.smID = 2;
        c.smName = QStringLiteral("阳光价值");
        c.driftGainRate = 800;
        c.curSum = 99999999;
        c.dataTime = 20120331;
        funds = {a, b, c};
        // Fund 0 has five rows, with counts 12, 6, 3, 1 and 0. The four-row cap drops the zero
        // row, and the -1 row becomes 其他板块.
        love = {{0, 1, 6}, {0, 0, 12}, {0, -1, 1}, {0, 2, 3}, {0, 3, 0}, {2, 2, 4}};
        // Amounts 21.0 and 10.5 round to objects 21 and 10 and give bars 60 and 30.
        nearRows = {{0, 1, 10.5, 1, 500, -120}, {0, 0, 21.0, -1, 900, 300}};
        // Amounts -250.4, 11.5 and 0 give objects 250, 12 and 0. Since 11.5 is the largest, its
        // bar is 60.
        allRows = {{0, 2, 11.5, -80, 7, 2}, {0, 1, -250.4, 1200, 3, -1}, {0, 0, 0, 0, 14, 0}};
    }

    // Tests that need a missing table call the single write*File helpers instead.
    void write(const QString& dir) const {
        writePhbFile(dir, funds);
        writeLoveFile(dir, love);
        writeNearFile(dir, nearRows);
        writeAllFile(dir, allRows);
    }

    // The method is static because the names do not depend on the rows.
    static void fillTables(ReferenceTables& tables) {
        fillStocks(tables, {QStringLiteral("浦发银行"), QStringLiteral("万科A"),
                            QStringLiteral("中信证券")});
        fillSectors(tables, {QStringLiteral("银行"), QStringLiteral("房地产开发与经营业"),
                             QStringLiteral("证券买卖"), QStringLiteral("医药")});
        fillHolders(tables, {QStringLiteral("阳光进取投资管理"), QStringLiteral("稳健成长"),
                             QStringLiteral("阳光价值")});
    }
};

} // namespace tamso::test
