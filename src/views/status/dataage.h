#pragma once

#include <QDate>
#include <QString>

namespace tamso {

class MemDatabase;

// The date and report period of the loaded data.
struct DataAge {
    qint32 dataTime = 0;   // T_smPHB.DataTime (yyyymmdd); 0 when unknown
    qint32 reportDate = 0; // latest period of T_smHist (a quarter end); 0 when unknown
};

// Reads both from the loaded tables (each 0 when its table is missing). Never throws.
DataAge readDataAge(MemDatabase& db);

// Whether the data's report period lies more than two report periods before the last period
// that ended on or before today (with today in mid-December 2012: older than 2012年1季度).
bool isDataOld(qint32 reportDate, const QDate& today);

// "数据日期 2012-01-19 · 报告期 2011年4季度", with "（数据已过期）" after it when isDataOld;
// "数据日期 无 · 报告期 无" where a part is unknown.
QString dataAgeText(const DataAge& age, const QDate& today);

} // namespace tamso
