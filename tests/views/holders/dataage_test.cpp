/*
 * Checks how the data's age is judged and shown. isDataOld compares a quarter-end report date
 * against the quarters that have ended by a given day. dataAgeText turns a data date and a report
 * date into the status text, adding a mark when the report is old. readDataAge reads both dates
 * from whatever tables are loaded into a database.
 */
#include "historyfixtures.h"

#include "grid/dataview.h"
#include "platform/memdatabase.h"
#include "views/status/dataage.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tamso;
using namespace tamso::test;

class DataAgeTest : public QObject {
    Q_OBJECT
private slots:
    void oldDataRule_data();
    void oldDataRule();
    void statusText();
    void readFromTheLoadedTables();
};

// Data counts as old once its report date lies more than two quarter-ends before the last quarter
// ended by today. A report date of 0 means unknown and is never old.
void DataAgeTest::oldDataRule_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("reportDate");
    QTest::addColumn<bool>("old");
    // Mid-December 2012: the last period ended is 2012-09-30; two before it is 2012-03-31.
    QTest::newRow("latest period") << QDate(2012, 12, 15) << 20120930 << false;
    QTest::newRow("one behind") << QDate(2012, 12, 15) << 20120630 << false;
    QTest::newRow("two behind") << QDate(2012, 12, 15) << 20120331 << false;
    QTest::newRow("three behind") << QDate(2012, 12, 15) << 20111231 << true;
    // In February the last period ended is the previous year's fourth quarter.
    QTest::newRow("across the year") << QDate(2013, 2, 1) << 20120630 << false;
    QTest::newRow("across the year, old") << QDate(2013, 2, 1) << 20120331 << true;
    // On a quarter's last day that quarter counts as ended.
    QTest::newRow("quarter end") << QDate(2012, 6, 30) << 20111231 << false;
    QTest::newRow("quarter end, old") << QDate(2012, 6, 30) << 20110930 << true;
    QTest::newRow("unknown") << QDate(2012, 6, 30) << 0 << false;
}

void DataAgeTest::oldDataRule() {
    QFETCH(QDate, today);
    QFETCH(int, reportDate);
    QFETCH(bool, old);
    QCOMPARE(isDataOld(reportDate, today), old);
}

// On 2012-02-01 the last quarter ended is 2011-12-31, so 20110331 is three quarters behind and
// gets the old-data mark. An empty DataAge shows a placeholder for both dates.
void DataAgeTest::statusText() {
    const QDate today(2012, 2, 1);
    QCOMPARE(dataAgeText({20120119, 20111231}, today),
             QStringLiteral("数据日期 2012-01-19 · 报告期 2011年4季度"));
    QCOMPARE(dataAgeText({20110119, 20110331}, today),
             QStringLiteral("数据日期 2011-01-19 · 报告期 2011年1季度（数据已过期）"));
    QCOMPARE(dataAgeText({}, today), QStringLiteral("数据日期 无 · 报告期 无"));
}

// With nothing loaded, readDataAge returns a report date of 0 instead of throwing. After the
// holding history is loaded, it gives the latest report date among the rows, 20111231; dataTime
// stays 0 with only this table loaded.
void DataAgeTest::readFromTheLoadedTables() {
    QTemporaryDir dir;
    writeHistFile(dir.path(), {{1, 1, 20111231, 1, 1, 1}, {1, 1, 20110930, 1, 1, 1}});
    MemDatabase db(QStringLiteral("dataagetest"));
    QCOMPARE(readDataAge(db).reportDate, 0); // nothing loaded: unknown, no throw
    const std::array tables = {kHoldingHistoryTable};
    loadViewTables(db, dir.path(), tables);
    const DataAge age = readDataAge(db);
    QCOMPARE(age.reportDate, 20111231);
    QCOMPARE(age.dataTime, 0);
}

QTEST_MAIN(DataAgeTest)
#include "dataage_test.moc"
