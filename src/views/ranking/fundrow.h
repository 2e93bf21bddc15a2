#pragma once

#include "views/ranking/rankingqueries.h"

#include <QString>

#include <array>

namespace tamso {

class MemRecord;
class ResultGrid;

// One row of the ranking list: the fund key (the row object of column 0) and the twelve texts.
struct FundRow {
    qint32 smID = 0;
    std::array<QString, kRankListColumns> texts;
};

// The row of the fund record shown at list position row (1, 2, ...): rank, name, the rates as
// percent texts, the capital in 万/亿, the two counts as read, the holding times in months.
// Throws QueryError when a field is missing.
FundRow makeFundRow(const MemRecord& record, int row);

// Writes a row into the list: the object first, then the cells of columns 0 to 11.
void writeFundRow(ResultGrid& grid, int row, const FundRow& fundRow);

// What the profile panel needs of a listed fund, kept per list row so the panel never has to
// move the list's query.
struct FundSummary {
    qint32 smID = 0;
    qint32 firstTime = 0;
    QString twoOptCount;
    qint32 avgRate = 0;
    qint32 totalRate = 0;
    std::array<qint32, 4> returns{}; // TwoReturn1..4
};
FundSummary readFundSummary(const MemRecord& record);

// "最新数据日期：yyyy-mm-dd" of a DataTime.
QString latestDataText(qint32 dataTime);

} // namespace tamso
