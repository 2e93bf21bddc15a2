/*
 * Exercises the holders view logic against small history tables written to a temporary directory
 * and loaded into an in-memory database. Loaded builds the shared fixture: the holding history, a
 * recent-holdings table that supplies gains, an operation-record table that supplies holding
 * months, and names for five funds and three stocks. The tests cover a stock's holders and
 * per-period totals, cell text and colours, finding a stock from a grid row, report-period text
 * and arithmetic, chart hit-testing and gap filling, a fund's history chart, and the holders
 * panel's saved size and state text.
 */
#include "../manualtext.h"
#include "historyfixtures.h"

#include "data/reportperiod.h"
#include "grid/dataview.h"
#include "grid/periodchart.h"
#include "grid/resultgrid.h"
#include "platform/memdatabase.h"
#include "views/holders/holdersentry.h"
#include "views/holders/holderspanel.h"
#include "views/holders/stockholders.h"
#include "views/holders/stocklookup.h"
#include "views/ranking/fundhistory.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <array>

using namespace tamso;
using namespace tamso::test;

class HoldersLogicTest : public QObject {
    Q_OBJECT
private slots:
    void holdersOfAStockAtItsLatestPeriod();
    void stockThatEveryFundLeftHasNoHolders();
    void holderCellsAndColours();
    void stockOfAListRow();
    void reportPeriodTexts();
    void chartHoverText();
    void fundHistoryPerPeriod();
    void fundHistoryChartSaysWhyItIsEmpty();
    void panelKeepsItsSizeAcrossRuns();
    void chartsRunOverEveryQuarter_data();
    void chartsRunOverEveryQuarter();
    void chartsOfPanelAndProfileShowQuartersWithoutHoldings();
    void noHolderNamesTheDataPeriod();
};

namespace {

// Stock 1: three funds at 20120331; at 20120630 fund 0 adds, fund 1 leaves, fund 2 is new, fund 3
// is new with the largest value. Stock 2: fund 0 held at 20120331 and left at 20120630.
std::vector<HistFixture> sampleHistory() {
    return {
        {0, 1, 20120331, 1000000, 8000000, 1},
        {1, 1, 20120331, 500000, 4000000, 1},
        {0, 1, 20120630, 1500000, 13500000, 2},
        {1, 1, 20120630, 0, 0, 5},
        {2, 1, 20120630, 300000, 2700000, 1},
        {3, 1, 20120630, 2000000, 18000000, 1},
        {4, 1, 20120630, 200000, 1800000, 4},
        {0, 2, 20120331, 10000, 50000, 1},
        {0, 2, 20120630, 0, 0, 5},
    };
}

// Each test constructs its own Loaded, so each gets a fresh directory and database; members
// initialise in declaration order, so dir exists before the constructor writes into it.
struct Loaded {
    QTemporaryDir dir;
    MemDatabase db{QStringLiteral("holderstest")};
    ReferenceTables tables;
    Loaded() {
        writeHistFile(dir.path(), sampleHistory());
        TableFileWriter near = openTableFileWriter(dir.path(), kRecentHoldingsTable);
        // The fifth value is read back as the gain: fund 0 with stock 1 gains 1234 and fund 3 with
        // stock 1 loses 567; fund 2 has no row here, so it gets no gain.
        near.addRow({qint64(0), qint64(1), 100.0, qint64(1), qint64(1234), qint64(0)});
        near.addRow({qint64(3), qint64(1), 100.0, qint64(1), qint64(-567), qint64(0)});
        near.finish();
        TableFileWriter all = openTableFileWriter(dir.path(), kOperationRecordTable);
        // Only fund 0 with stock 1 has a time here, whose fifth value 6 reads back as six months;
        // fund 3 has no row and reads back holdMonths -1.
        all.addRow({qint64(0), qint64(1), 100.0, qint64(1234), qint64(6), qint64(0)});
        all.addRow({qint64(0), qint64(2), 100.0, qint64(0), qint64(3), qint64(0)});
        all.finish();
        const std::array tablesToLoad = {kHoldingHistoryTable, kRecentHoldingsTable,
                                         kOperationRecordTable};
        // Only these three tables go into db; the names live in tables, which readStockHolders
        // takes as a separate argument.
        loadViewTables(db, dir.path(), tablesToLoad);
        fillHistoryNames(tables, 5, 3);
    }
};

} // namespace

void HoldersLogicTest::holdersOfAStockAtItsLatestPeriod() {
    Loaded data;
    const StockHolders result = readStockHolders(data.db, data.tables, 1);
    QCOMPARE(result.reportDate, 20120630);
    // Funds of the latest list by value; the fund that left is not a holder.
    QCOMPARE(result.holders.size(), std::size_t(4));
    // Order by value at 20120630: fund 3 at 18000000, fund 0 at 13500000, fund 2 at 2700000, fund
    // 4 at 1800000; fund 1 has Change 5 and zero shares, so it is left out.
    const std::array<qint32, 4> order = {3, 0, 2, 4};
    const std::array<int, 4> changes = {1, 2, 1, 4};
    for (std::size_t i = 0; i < 4; ++i) {
        QCOMPARE(result.holders[i].smID, order[i]);
        QCOMPARE(result.holders[i].change, changes[i]);
    }
    QCOMPARE(result.holders[0].name, QStringLiteral("私募3"));
    // Gain from T_smNear and time from T_smAll where they have the pair, nothing otherwise.
    QVERIFY(result.holders[0].hasGain);
    QCOMPARE(result.holders[0].driftGainRate, -567);
    QCOMPARE(result.holders[0].holdMonths, -1);
    QCOMPARE(result.holders[1].driftGainRate, 1234);
    QCOMPARE(result.holders[1].holdMonths, 6);
    QVERIFY(!result.holders[2].hasGain);
    // Totals per period over the funds holding there (Change 1..4).
    QCOMPARE(result.history.size(), std::size_t(2));
    QCOMPARE(result.history[0].reportDate, 20120331);
    // 20120331 sums funds 0 and 1, 8000000 + 4000000; 20120630 sums 13500000 + 2700000 + 18000000
    // + 1800000 over four funds, with fund 1's exit row not counted.
    QCOMPARE(result.history[0].totalValue, 12000000.0);
    QCOMPARE(result.history[0].fundCount, 2);
    QCOMPARE(result.history[1].totalValue, 36000000.0);
    QCOMPARE(result.history[1].fundCount, 4);
}

void HoldersLogicTest::stockThatEveryFundLeftHasNoHolders() {
    Loaded data;
    const StockHolders left = readStockHolders(data.db, data.tables, 2);
    QCOMPARE(left.reportDate, 20120630);
    QVERIFY(left.holders.empty());
    // Stock 2 has a holder only at 20120331; its 20120630 list holds just fund 0's exit, which
    // sets reportDate but adds no history point.
    QCOMPARE(left.history.size(), std::size_t(1));
    // A stock no fund ever held: no period, no history.
    const StockHolders never = readStockHolders(data.db, data.tables, 0);
    QCOMPARE(never.reportDate, 0);
    QVERIFY(never.holders.empty() && never.history.empty());
    // Without the history table the read fails loudly rather than showing "no holders".
    MemDatabase empty(QStringLiteral("holdersempty"));
    QVERIFY_THROWS_EXCEPTION(std::exception, readStockHolders(empty, data.tables, 1));
}

void HoldersLogicTest::holderCellsAndColours() {
    StockHolder holder;
    holder.name = QStringLiteral("私募甲");
    holder.shares = 1234567;
    holder.value = 123456789;
    holder.change = 2;
    holder.hasGain = true;
    holder.driftGainRate = -512;
    holder.holdMonths = 9;
    // Shares are shown in units of 10000 (1234567 gives 123.46), value in units of 100000000
    // (123456789 gives 1.23亿), and driftGainRate in hundredths of a percent (-512 gives -5.12%).
    const std::array<QString, 6> expected = {QStringLiteral("私募甲"), QStringLiteral("123.46"),
                                             QStringLiteral("1.23亿"), QStringLiteral("加仓"),
                                             QStringLiteral("-5.12%"), QStringLiteral("9个月")};
    QCOMPARE(stockHolderCells(holder), expected);
    // hasGain false and holdMonths -1 each blank their own column.
    holder.hasGain = false;
    holder.holdMonths = -1;
    QVERIFY(stockHolderCells(holder)[4].isEmpty() && stockHolderCells(holder)[5].isEmpty());

    const QStringList words = {QStringLiteral("新进"), QStringLiteral("加仓"),
                               QStringLiteral("不变"), QStringLiteral("减仓"),
                               QStringLiteral("退出前十大")};
    // Change codes 1 to 5 map in order to the five words; any other code, such as 9, gives an
    // empty string.
    for (int change = 1; change <= 5; ++change)
        QCOMPARE(holdingChangeText(change), words[change - 1]);
    QVERIFY(holdingChangeText(9).isEmpty());

    // The colour is chosen from the header and the cell text alone: the name column takes the
    // title colour, new and added take the rise colour, a reduction the fall colour, and a zero
    // gain counts as a rise.
    const auto colour = [](const char16_t* header, const char16_t* text) {
        return stockHolderCellStyle({QString::fromUtf16(header), QString::fromUtf16(text)})
            .textColor;
    };
    QCOMPARE(colour(u"私募名称", u"私募甲"), colorFromTColor(theme::kTitle));
    QCOMPARE(colour(u"变动", u"新进"), colorFromTColor(theme::kRise));
    QCOMPARE(colour(u"变动", u"加仓"), colorFromTColor(theme::kRise));
    QCOMPARE(colour(u"变动", u"减仓"), colorFromTColor(theme::kFall));
    QCOMPARE(colour(u"变动", u"不变"), colorFromTColor(theme::kText));
    QCOMPARE(colour(u"浮动盈亏", u"-5.12%"), colorFromTColor(theme::kFall));
    QCOMPARE(colour(u"浮动盈亏", u"0.00%"), colorFromTColor(theme::kRise));
    QCOMPARE(colour(u"持股市值", u"1.23亿"), colorFromTColor(theme::kText));
}

void HoldersLogicTest::stockOfAListRow() {
    ReferenceTables tables;
    fillHistoryNames(tables, 1, 3);
    // Stock i has code 600000 + i, so 600002 is id 2; a market prefix such as sh is accepted, and
    // a code not in the table or an empty name gives -1.
    QCOMPARE(codeIdOfStockCode(tables, u"600002"), 2);
    QCOMPARE(codeIdOfStockCode(tables, u"sh600001"), 1);
    QCOMPARE(codeIdOfStockCode(tables, u"000001"), -1);
    QCOMPARE(codeIdOfStockName(tables, u"股1"), 1);
    QCOMPARE(codeIdOfStockName(tables, u""), -1);

    ResultGrid pool;
    pool.setColCount(3);
    pool.setHeaderCommaText(u"排名,股票代码,股票名称");
    resetGrid(pool, 1);
    pool.setCell(1, 1, QStringLiteral("600002"));
    // Both columns are found by header; when both are present the code column is used, so the row
    // resolves to 2 even though the name cell says stock 0.
    pool.setCell(2, 1, QStringLiteral("股0")); // the code decides
    QCOMPARE(stockOfGridRow(pool, 1, tables), 2);
    QCOMPARE(stockOfGridRow(pool, 0, tables), -1); // the header row is no stock

    ResultGrid holdings;
    holdings.setColCount(2);
    holdings.setHeaderCommaText(u"序号,股票名称");
    resetGrid(holdings, 1);
    // With no code column the name column is used, so this row resolves to id 1.
    holdings.setCell(1, 1, QStringLiteral("股1"));
    QCOMPARE(stockOfGridRow(holdings, 1, tables), 1);

    ResultGrid funds;
    funds.setColCount(2);
    funds.setHeaderCommaText(u"排名,私募名称");
    resetGrid(funds, 1);
    funds.setCell(1, 1, QStringLiteral("股1"));
    // A grid with neither the code nor the name header gives -1, even when a cell holds a stock
    // name.
    QCOMPARE(stockOfGridRow(funds, 1, tables), -1);
}

void HoldersLogicTest::reportPeriodTexts() {
    QCOMPARE(reportPeriodText(20120331), QStringLiteral("2012年1季度"));
    QCOMPARE(reportPeriodText(20121231), QStringLiteral("2012年4季度"));
    QCOMPARE(shortReportPeriodText(20090930), QStringLiteral("09Q3"));
    QCOMPARE(reportPeriodOn(QDate(2012, 3, 31)), 20120331);
    // A date belongs to a period only on or after that quarter's end, so 30 March falls back to
    // the previous year's fourth quarter and mid-August to the June period.
    QCOMPARE(reportPeriodOn(QDate(2012, 3, 30)), 20111231);
    QCOMPARE(reportPeriodOn(QDate(2012, 8, 15)), 20120630);
    QCOMPARE(reportPeriodOn(QDate(2012, 12, 31)), 20121231);
}

void HoldersLogicTest::chartHoverText() {
    QCOMPARE(periodChartTooltip({20120630, 123456789, 4}, QStringLiteral("总市值"),
                                QStringLiteral("家数")),
             QStringLiteral("2012年2季度\n总市值：1.23亿\n家数：4"));
    // Slots of equal width over the plot; outside the plot none.
    QCOMPARE(periodChartSlotAt(10, 10, 100, 4), 0);
    // With the plot starting at 10 and 100 wide, each of four slots is 25: x 34 is 24 in, slot 0;
    // x 35 is 25 in, slot 1; x 109 is slot 3.
    QCOMPARE(periodChartSlotAt(34, 10, 100, 4), 0);
    QCOMPARE(periodChartSlotAt(35, 10, 100, 4), 1);
    QCOMPARE(periodChartSlotAt(109, 10, 100, 4), 3);
    // The right edge at 110 is already outside, as is anything left of 10.
    QCOMPARE(periodChartSlotAt(110, 10, 100, 4), -1);
    QCOMPARE(periodChartSlotAt(9, 10, 100, 4), -1);
    QCOMPARE(periodChartSlotAt(50, 10, 100, 0), -1);
}

void HoldersLogicTest::fundHistoryPerPeriod() {
    QTemporaryDir dir;
    TableFileWriter writer = openTableFileWriter(dir.path(), kHoldingPeriodTable);
    // Written out of order and with another fund between: read back by period, this fund only.
    writer.addRow({qint64(7), qint64(20120630), 2500000.0, qint64(3)});
    writer.addRow({qint64(8), qint64(20120331), 99.0, qint64(9)});
    writer.addRow({qint64(7), qint64(20120331), 1000000.0, qint64(1)});
    writer.finish();
    MemDatabase db(QStringLiteral("fundhistorytest"));
    // readFundHistory throws when the table is absent, whereas fundHistoryChart below turns the
    // same condition into a message.
    QVERIFY_THROWS_EXCEPTION(std::exception, readFundHistory(db, 7)); // table not loaded
    const std::array tables = {kHoldingPeriodTable};
    loadViewTables(db, dir.path(), tables);
    const std::vector<PeriodChartPoint> points = readFundHistory(db, 7);
    QCOMPARE(points.size(), std::size_t(2));
    QCOMPARE(points[0].reportDate, 20120331);
    QCOMPARE(points[0].amount, 1000000.0);
    QCOMPARE(points[0].count, 1);
    QCOMPARE(points[1].reportDate, 20120630);
    QCOMPARE(points[1].count, 3);
    // A fund with no rows, 5 here, gives an empty list rather than an exception.
    QVERIFY(readFundHistory(db, 5).empty());
}

// What the profile's chart shows: the fund's periods, or why there are none.
void HoldersLogicTest::fundHistoryChartSaysWhyItIsEmpty() {
    MemDatabase db(QStringLiteral("fundhistorychart"));
    // db has no tables yet, which gives the message asking for a data download.
    FundHistoryChart missing = fundHistoryChart(db, 7);
    QVERIFY(missing.points.empty());
    QCOMPARE(missing.emptyText, QStringLiteral("没有私募历史数据，请进行盘后数据下载！"));

    QTemporaryDir dir;
    TableFileWriter writer = openTableFileWriter(dir.path(), kHoldingPeriodTable);
    writer.addRow({qint64(7), qint64(20120331), 1000000.0, qint64(1)});
    writer.addRow({qint64(7), qint64(20120630), 2500000.0, qint64(3)});
    writer.finish();
    const std::array tables = {kHoldingPeriodTable};
    loadViewTables(db, dir.path(), tables);
    const FundHistoryChart held = fundHistoryChart(db, 7);
    QCOMPARE(held.points.size(), std::size_t(2));
    QCOMPARE(held.points[1].amount, 2500000.0);
    QVERIFY(held.emptyText.isEmpty());
    // Fund 8 has no rows in a loaded table, which gets a different message from the missing-table
    // case.
    const FundHistoryChart none = fundHistoryChart(db, 8);
    QVERIFY(none.points.empty());
    QCOMPARE(none.emptyText, QStringLiteral("没有该私募的历史数据"));
    // noFundHistoryChart is the blank state: no points and no message.
    QVERIFY(noFundHistoryChart().points.empty() && noFundHistoryChart().emptyText.isEmpty());

    // A table of that name without the history's fields: logged, said, never thrown.
    MemDatabase other(QStringLiteral("fundhistoryother"));
    // The table exists but lacks the history's other columns, so this is distinct from the
    // missing-table case and gives the third message.
    QCOMPARE(sqlite3_exec(other.handle(), "create table T_smPeriod (smID integer)", nullptr,
                          nullptr, nullptr),
             SQLITE_OK);
    const FundHistoryChart broken = fundHistoryChart(other, 7);
    QVERIFY(broken.points.empty());
    QCOMPARE(broken.emptyText, QStringLiteral("历史数据无法读取"));
}

// The size the user gives the panel is the size it opens at in the next run; a size the screen
// cannot show is not.
void HoldersLogicTest::panelKeepsItsSizeAcrossRuns() {
    QTemporaryDir dir;
    const QString sizeFile = dir.filePath(QStringLiteral("Setting/panels.ini"));
    MemDatabase db(QStringLiteral("panelsizetest"));
    ReferenceTables tables;
    const ViewContext context{db, tables, dir.path(), nullptr, {}};
    {
        HoldersPanel first(context, nullptr, sizeFile);
        QCOMPARE(first.size(), HoldersPanel::kDefaultSize); // no file yet
        first.show();
        first.resize(700, 520);
        QTest::keyClick(&first, Qt::Key_Escape); // closes, keeps the size
        QVERIFY(!first.isVisible());
    }
    {
        HoldersPanel second(context, nullptr, sizeFile);
        // The size stored by the Escape close is applied at construction, before show.
        QCOMPARE(second.size(), QSize(700, 520));
        second.show();
        second.resize(640, 480);
    } // still shown when its window ends
    // second was destroyed while still shown and third opens at 640x480, so the size is also
    // stored when a shown panel is destroyed, not only on Escape.
    HoldersPanel third(context, nullptr, sizeFile);
    QCOMPARE(third.size(), QSize(640, 480));

    // A stored width of 100000 is wider than a screen can show, so the panel opens at kDefaultSize
    // instead.
    PanelSizeFile(sizeFile).store(QStringLiteral("HoldersPanel"), {100000, 500});
    QCOMPARE(HoldersPanel(context, nullptr, sizeFile).size(), HoldersPanel::kDefaultSize);
}

using PeriodList = QList<std::pair<qint32, int>>; // report date, count

// Each row pairs the given (report date, count) list with the expected axis: sorted by date, every
// quarter end from the first to the last, and the missing ones at count 0.
void HoldersLogicTest::chartsRunOverEveryQuarter_data() {
    QTest::addColumn<PeriodList>("given");
    QTest::addColumn<PeriodList>("shown");
    QTest::newRow("no gap") << PeriodList{{20230930, 1}, {20231231, 2}}
                            << PeriodList{{20230930, 1}, {20231231, 2}};
    QTest::newRow("two holes, unsorted")
        << PeriodList{{20240930, 3}, {20230930, 1}, {20240331, 2}}
        << PeriodList{{20230930, 1}, {20231231, 0}, {20240331, 2}, {20240630, 0}, {20240930, 3}};
    // 20221231 to 20250331 spans ten quarter ends, seven of them filled with 0.
    QTest::newRow("over a year end")
        << PeriodList{{20221231, 4}, {20230331, 5}, {20250331, 1}}
        << PeriodList{{20221231, 4}, {20230331, 5}, {20230630, 0}, {20230930, 0}, {20231231, 0},
                      {20240331, 0}, {20240630, 0}, {20240930, 0}, {20241231, 0}, {20250331, 1}};
    QTest::newRow("one period") << PeriodList{{20120630, 2}} << PeriodList{{20120630, 2}};
    // An empty input stays empty rather than producing an axis.
    QTest::newRow("none") << PeriodList{} << PeriodList{};
}

// Every report period from the first to the last is on the axis; the ones without holdings at 0.
void HoldersLogicTest::chartsRunOverEveryQuarter() {
    QFETCH(PeriodList, given);
    QFETCH(PeriodList, shown);
    std::vector<PeriodChartPoint> points;
    for (const auto& [date, count] : given)
        points.push_back({date, count * 1000.0, count});
    PeriodList result;
    for (const PeriodChartPoint& point : withEveryPeriod(points)) {
        result.append({point.reportDate, point.count});
        QCOMPARE(point.amount, point.count * 1000.0);
    }
    QCOMPARE(result, shown);
    // A damaged date far away does not make an endless axis.
    QVERIFY(withEveryPeriod({{10331, 1, 1}, {20120331, 1, 1}}).size() <=
            std::size_t(kMaxChartPeriods) + 1);
    QCOMPARE(nextReportPeriod(20121231), 20130331);
    // A date that is not a quarter end moves to the next quarter end, 20120515 to 20120630; after
    // a year's last quarter comes March of the next year.
    QCOMPARE(nextReportPeriod(20120515), 20120630);
    QCOMPARE(previousReportPeriod(20120331), 20111231);
    QCOMPARE(previousReportPeriod(20120930), 20120630);
}

// The holders panel of a stock whose funds all left at 20231231 and came back at 20240930, and a
// fund's history with the same hole: both charts show the empty quarters.
void HoldersLogicTest::chartsOfPanelAndProfileShowQuartersWithoutHoldings() {
    QTemporaryDir dir;
    // Fund 0 holds stock 1 at 20230930 and leaves at 20231231 with Change 5; fund 1 enters at
    // 20240930; the two quarters between have no rows at all.
    writeHistFile(dir.path(), {{0, 1, 20230930, 1000, 9000, 1, 1000},
                               {0, 1, 20231231, 0, 0, 5, -1000},
                               {1, 1, 20240930, 500, 6000, 1, 500}});
    TableFileWriter periods = openTableFileWriter(dir.path(), kHoldingPeriodTable);
    periods.addRow({qint64(0), qint64(20221231), 1000.0, qint64(1)});
    periods.addRow({qint64(0), qint64(20250331), 3000.0, qint64(2)});
    periods.finish();
    MemDatabase db(QStringLiteral("holdersgaps"));
    ReferenceTables tables;
    fillHistoryNames(tables, 2, 2);
    const ViewContext context{db, tables, dir.path(), nullptr, {}};
    HoldersPanel panel(context, nullptr, dir.filePath(QStringLiteral("panels.ini")));
    // Nothing is loaded into db before this call, yet the chart has points, so the panel reads the
    // history by way of the context; 20231231 holds only an exit and counts 0, like the quarters
    // with no row.
    panel.showStock(1);
    PeriodList shown;
    for (const PeriodChartPoint& point : panel.chart().points())
        shown.append({point.reportDate, point.count});
    QCOMPARE(
        shown,
        (PeriodList{{20230930, 1}, {20231231, 0}, {20240331, 0}, {20240630, 0}, {20240930, 1}}));

    const std::array tablesToLoad = {kHoldingPeriodTable};
    // The period table is loaded only now, after the panel has read the history.
    loadViewTables(db, dir.path(), tablesToLoad);
    PeriodChart chart;
    showFundHistoryChart(chart, fundHistoryChart(db, 0));
    QCOMPARE(chart.points().size(), std::size_t(10)); // 2022Q4 .. 2025Q1
    QCOMPARE(chart.points()[1].reportDate, 20230331);
    // 20230331 has no row, so its filled point has amount 0, while the last point keeps the 3000
    // written for 20250331.
    QCOMPARE(chart.points()[1].amount, 0.0);
    QCOMPARE(chart.points()[9].amount, 3000.0);
    // The manual text must describe the zero quarters that both charts now show.
    QVERIFY(manualText().contains(QStringLiteral("其间没有私募持股的季度记为 0")));
}

// Stock 1 is held up to the data's latest period; every fund left stock 0 long before: its panel
// names the data's period, not the stock's last list with a fund.
void HoldersLogicTest::noHolderNamesTheDataPeriod() {
    QTemporaryDir dir;
    // Stock 0's last list is 20230930 with only an exit; stock 1's 20251231 row is the latest
    // period in the whole table.
    writeHistFile(dir.path(), {{0, 0, 20230630, 1000, 9000, 1, 1000},
                               {0, 0, 20230930, 0, 0, 5, -1000},
                               {1, 1, 20251231, 500, 6000, 1, 500}});
    MemDatabase db(QStringLiteral("holdersperiod"));
    ReferenceTables tables;
    fillHistoryNames(tables, 2, 2);
    const ViewContext context{db, tables, dir.path(), nullptr, {}};
    HoldersPanel panel(context, nullptr, dir.filePath(QStringLiteral("panels.ini")));
    panel.showStock(0);
    const QString expected = QStringLiteral("截至2025年4季度，没有私募基金持有该股票");
    QCOMPARE(panel.stateText(), expected);
    // findChild is dereferenced directly, so the panel must have a child label with the object
    // name holdersTitle.
    QVERIFY(!panel.findChild<QLabel*>(QStringLiteral("holdersTitle"))->text().contains(u"2023"));
    // The same sentence must appear in the manual text, so the two stay in step.
    QVERIFY(manualText().contains(expected));
    panel.showStock(1);
    // Switching to stock 1 replaces the empty-state text with the holder count.
    QCOMPARE(panel.stateText(), QStringLiteral("持有该股票的私募：1家"));
    QVERIFY(panel.findChild<QLabel*>(QStringLiteral("holdersTitle"))
                ->text()
                .contains(QStringLiteral("报告期：2025年4季度")));
}

QTEST_MAIN(HoldersLogicTest)
#include "holderslogic_test.moc"
