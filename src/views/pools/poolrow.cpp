/*
 * Turns a pool record and its stock into the texts and 32-bit objects of one grid row: rank, share
 * capped at 100%, rounded capital, and a bar length scaled to the largest capital.
 */
#include "views/pools/poolrow.h"

#include "data/referencetables.h"
#include "data/valueformat.h"
#include "grid/cellpaint.h"

#include <algorithm>
#include <cmath>

namespace tamso {

qint32 roundToObject(double value) {
    if (std::isnan(value))
        return 0;
    if (std::isinf(value))
        return 0; // no low bits to keep
    const double rounded = roundHalfEven(value);
    // Keeping the residue modulo 2^32 wraps large values. For example, 3000000000 becomes
    // -1294967296, and -1 gives 4294967295, which casts back to -1.
    double low = std::fmod(rounded, 4294967296.0);
    if (low < 0)
        low += 4294967296.0;
    return qint32(quint32(low));
}

QString poolShareText(qint32 smRate) {
    // A rate of 12345 is shown as 10000.
    return percentText(std::min<qint32>(smRate, 10000));
}

qint32 poolBarLength(double curSum, double maxCapital) {
    // Written as a negated test so that a NaN maximum also yields no bar.
    if (!(maxCapital > 0))
        return 0;
    // For curSum 50 and maxCapital 200, the bar is a quarter of kAmountBarLength.
    return roundToObject(curSum / maxCapital * kAmountBarLength);
}

QString poolQuarterLabel(qint32 dataTime) {
    // For 20120331 the year text is "2012".
    const QString year = QString::number(dataTime).left(4);
    const int quarter = QuarterOf(dateFromYmd(dataTime));
    return year + QStringLiteral("年") + QString::number(quarter) + QStringLiteral("季度数据统计");
}

bool poolNameMatches(QStringView stockName, QStringView searchText) {
    return searchText.isEmpty() || stockName.contains(searchText, Qt::CaseSensitive);
}

PoolStock poolStockOf(const ReferenceTables& tables, qint32 codeId) {
    const QByteArray record = tables.codeRecord(codeId);
    return {codeRecordCode(record), codeRecordName(record)};
}

PoolRow buildPoolRow(const PoolRecord& record, const PoolStock& stock, int rank,
                     double maxCapital) {
    PoolRow row;
    row.rank = QString::number(rank);
    row.code = stock.code;
    row.name = stock.name;
    row.count = record.smCount;
    row.share = poolShareText(record.smRate);
    row.capital = roundToObject(record.curSum);
    row.barLength = poolBarLength(record.curSum, maxCapital);
    return row;
}

} // namespace tamso
