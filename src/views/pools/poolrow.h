#pragma once

#include <QString>
#include <QStringView>

namespace tamso {

struct ReferenceTables;

// The fields of a pool table record that the pools view reads.
struct PoolRecord {
    qint32 codeId = 0;   // record number in the stock code table
    qint32 smRate = 0;   // funds' share in hundredths of a percent; the sort key
    QString smCount;     // number of funds, as stored
    double curSum = 0;   // funds' invested capital, currency units
    qint32 dataTime = 0; // statistics date yyyymmdd
};

// What one data row of the pool grid holds.
struct PoolRow {
    QString rank;         // column 0 text
    QString code;         // column 1
    QString name;         // column 2
    QString count;        // column 3
    QString share;        // column 4
    qint32 capital = 0;   // column 0 object: CurSum, rounded
    qint32 barLength = 0; // column 5 object: bar length in pixels (0..60 for 0 <= CurSum <= M)
};

// Rounds to the nearest integer, ties to even, and keeps the low 32 bits of the result (the
// grid's cell objects are 32-bit). A value that is not a number gives 0.
qint32 roundToObject(double value);

// Share text: the rate capped at 10000 (100.00%), in percent with two decimals.
QString poolShareText(qint32 smRate);

// Bar length object of a capital against the largest capital M of the candidates:
// CurSum / M * 60, rounded. No bars when M is not positive (0 for every row).
qint32 poolBarLength(double curSum, double maxCapital);

// "2012年1季度数据统计": the first four characters of the decimal date and its quarter.
QString poolQuarterLabel(qint32 dataTime);

// The name search: an empty search text matches everything, otherwise a plain case-sensitive
// substring test on the stock name.
bool poolNameMatches(QStringView stockName, QStringView searchText);

// The code and name of a record's stock (from the stock code table; out of range: both empty).
struct PoolStock {
    QString code;
    QString name;
};
PoolStock poolStockOf(const ReferenceTables& tables, qint32 codeId);

// One grid row from a record, its stock, its rank and the largest capital M.
PoolRow buildPoolRow(const PoolRecord& record, const PoolStock& stock, int rank, double maxCapital);

} // namespace tamso
