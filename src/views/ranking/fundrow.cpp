/*
 * Converts one fund record of the ranking query into the list's row texts and into the summary the
 * profile panel keeps per row. It also writes a row into the grid and formats the data-date
 * caption. Field access goes through MemRecord by name, so a missing field throws from these
 * functions.
 */
#include "views/ranking/fundrow.h"

#include "data/valueformat.h"
#include "grid/resultgrid.h"
#include "platform/memquery.h"

namespace tamso {

FundRow makeFundRow(const MemRecord& record, int row) {
    FundRow fundRow;
    fundRow.smID = record.asInt(u"smID");
    auto& t = fundRow.texts;
    t[0] = QString::number(row);
    t[1] = record.asText(u"smName");
    // Rates are read as integers and formatted by percentText. The two counts in columns 7 and 8
    // are copied as text without formatting.
    t[2] = percentText(record.asInt(u"DriftGainRate"));
    t[3] = percentText(record.asInt(u"AvgRate"));
    t[4] = amountTextSingle(record.asDouble(u"CurSum"));
    t[5] = percentText(record.asInt(u"TotalRate"));
    t[6] = percentText(record.asInt(u"YearRate"));
    t[7] = record.asText(u"TwoOptCount");
    t[8] = record.asText(u"TwoGainCount");
    t[9] = percentText(record.asInt(u"GainRate"));
    t[10] = monthsText(record.asInt(u"LongTime"));
    t[11] = monthsText(record.asInt(u"AvgTime"));
    return fundRow;
}

void writeFundRow(ResultGrid& grid, int row, const FundRow& fundRow) {
    // The fund key is stored as the row object of column 0, so the selected row can later be
    // mapped back to its fund.
    grid.setObject(0, row, fundRow.smID);
    grid.setRowTexts(row, fundRow.texts);
}

FundSummary readFundSummary(const MemRecord& record) {
    FundSummary summary;
    summary.smID = record.asInt(u"smID");
    summary.firstTime = record.asInt(u"FirstTime");
    summary.twoOptCount = record.asText(u"TwoOptCount");
    summary.avgRate = record.asInt(u"AvgRate");
    summary.totalRate = record.asInt(u"TotalRate");
    // The four return counts keep their full 32-bit values and feed makeReturnBands through
    // FundProfile.
    summary.returns = {record.asInt(u"TwoReturn1"), record.asInt(u"TwoReturn2"),
                       record.asInt(u"TwoReturn3"), record.asInt(u"TwoReturn4")};
    return summary;
}

QString latestDataText(qint32 dataTime) {
    // The YYYYMMDD-style DataTime is turned into a QDate by dateFromYmd before being printed as
    // yyyy-MM-dd.
    return QStringLiteral("最新数据日期：") +
           dateFromYmd(dataTime).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace tamso
