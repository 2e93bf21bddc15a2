/*
 * Tests reading one quarter's holdings, either a fund's stocks or a stock's funds, with the share
 * change adjusted for bonus shares. Loaded writes the history without its ShareChange column, so
 * the change is worked out from a bonus ratio taken over the positions marked unchanged;
 * quarterTakesTheTablesShareChange writes the column and expects its values used as written. Other
 * tests cover the list cells and colours, key navigation over periods, the chart's click and key
 * signals, the dialog's empty and filled states, and the holders panel's chart opening that
 * dialog.
 */
#include "historyfixtures.h"

#include "data/referencetables.h"
#include "grid/dataview.h"
#include "grid/gridview.h"
#include "grid/periodchart.h"
#include "grid/resultgrid.h"
#include "platform/memdatabase.h"
#include "views/holders/holderspanel.h"
#include "views/holders/periodholdings.h"
#include "views/holders/periodholdingsdialog.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tamso;
using namespace tamso::test;

class PeriodHoldingsTest : public QObject {
    Q_OBJECT
private slots:
    void bonusRatioFromUnchangedPositions();
    void fundQuarterWithChangesInBonusAdjustedShares();
    void stockQuarterListsItsFunds();
    void quarterTakesTheTablesShareChange();
    void cellsAndColours();
    void keysMoveThePeriod();
    void chartOpensPeriodsByClickAndKeys();
    void dialogSaysWhatItCannotShow();
    void holdersChartOpensTheStocksQuarter();
};

namespace {

// Stock 1 pays 10 bonus shares per 10 at 2012Q2 (shares double): fund 1 is unchanged
// (1000 -> 2000), fund 0 added (1000 -> 2600: +600 in today's shares, not +1600), fund 2 reduced
// (500 -> 800: -200), fund 3 new. Stock 2 without bonus: fund 0 reduced 4000 -> 1000, then
// left at 2012Q3.
std::vector<HistFixture> bonusHistory() {
    return {
        {0, 1, 20120331, 1000, 10000, 1}, {1, 1, 20120331, 1000, 10000, 1},
        {2, 1, 20120331, 500, 5000, 1},   {0, 1, 20120630, 2600, 15600, 2},
        {1, 1, 20120630, 2000, 12000, 3}, {2, 1, 20120630, 800, 4800, 4},
        {3, 1, 20120630, 100, 600, 1},    {0, 2, 20120331, 4000, 40000, 1},
        {0, 2, 20120630, 1000, 11000, 4}, {0, 2, 20120930, 0, 0, 5},
    };
}

// Each test builds its own Loaded; context() hands out a view context over its db, tables and
// directory with no parent window.
struct Loaded {
    QTemporaryDir dir;
    MemDatabase db{QStringLiteral("periodtest")};
    ReferenceTables tables;
    // Data written before T_smHist had its ShareChange: the change is worked out.
    Loaded() {
        writeHistFileWithoutShareChange(dir.path(), bonusHistory());
        const std::array tablesToLoad = {kHoldingHistoryTable};
        loadViewTables(db, dir.path(), tablesToLoad);
        fillHistoryNames(tables, 4, 3);
    }
    ViewContext context() { return ViewContext{db, tables, dir.path(), nullptr, {}}; }
};

} // namespace

void PeriodHoldingsTest::bonusRatioFromUnchangedPositions() {
    // Pairs are (shares now, shares before): 2000 from 1000 gives 2.0, and no pairs at all gives
    // 1.0.
    QCOMPARE(bonusRatio({}), 1.0);
    QCOMPARE(bonusRatio({{2000, 1000}}), 2.0);
    // Odd lots do not move the middle ratio; positions without shares before give none.
    QCOMPARE(bonusRatio({{1501, 1000}, {3000, 2000}, {150, 100}, {10, 0}}), 1.5);
    // A pair with no shares now also gives 1.0.
    QCOMPARE(bonusRatio({{0, 1000}}), 1.0);
}

void PeriodHoldingsTest::fundQuarterWithChangesInBonusAdjustedShares() {
    Loaded data;
    // In 2012Q2 stock 1's only unchanged holder, fund 1, went from 1000 to 2000, a ratio of 2, so
    // fund 0's change is 2600 - 1000 * 2 = 600.
    const std::vector<PeriodHolding> q2 = readFundPeriodHoldings(data.db, 0, 20120630);
    QCOMPARE(q2.size(), std::size_t(2));
    // By value: stock 1 (15600) before stock 2 (11000).
    QCOMPARE(q2[0].codeId, 1);
    QCOMPARE(q2[0].change, 2);
    QCOMPARE(q2[0].shareChange, 600.0);
    QCOMPARE(q2[1].codeId, 2);
    // Stock 2 has no unchanged holder that quarter, so its ratio is 1 and the change is 1000 -
    // 4000 = -3000.
    QCOMPARE(q2[1].shareChange, -3000.0);
    // The quarter it left stock 2.
    const std::vector<PeriodHolding> q3 = readFundPeriodHoldings(data.db, 0, 20120930);
    QCOMPARE(q3.size(), std::size_t(1));
    QCOMPARE(q3[0].change, 5);
    QCOMPARE(q3[0].shares, 0.0);
    // The exit row keeps its 0 shares, and the change is 0 - 1000 from the previous quarter.
    QCOMPARE(q3[0].shareChange, -1000.0);
    // The first quarter: everything new.
    const std::vector<PeriodHolding> q1 = readFundPeriodHoldings(data.db, 0, 20120331);
    QCOMPARE(q1.size(), std::size_t(2));
    QCOMPARE(q1[0].shareChange, q1[0].shares);
    // A quarter before any row gives an empty list, while a database without the table throws.
    QVERIFY(readFundPeriodHoldings(data.db, 0, 20111231).empty());
    MemDatabase empty(QStringLiteral("periodempty"));
    QVERIFY_THROWS_EXCEPTION(std::exception, readFundPeriodHoldings(empty, 0, 20120630));
}

void PeriodHoldingsTest::stockQuarterListsItsFunds() {
    Loaded data;
    const std::vector<PeriodHolding> rows = readStockPeriodHolders(data.db, 1, 20120630);
    QCOMPARE(rows.size(), std::size_t(4));
    const qint32 funds[] = {0, 1, 2, 3};
    // With ratio 2: fund 1 is 2000 - 2000 = 0, fund 2 is 800 - 500 * 2 = -200, and new fund 3
    // counts its whole 100.
    const double changes[] = {600, 0, -200, 100};
    for (std::size_t i = 0; i < 4; ++i) {
        QCOMPARE(rows[i].smID, funds[i]);
        QCOMPARE(rows[i].shareChange, changes[i]);
    }
}

// The analysis writes the bonus-adjusted change itself: the list shows it as written.
void PeriodHoldingsTest::quarterTakesTheTablesShareChange() {
    QTemporaryDir dir;
    std::vector<HistFixture> rows = bonusHistory();
    // Indices follow bonusHistory's order; 601 and -2999 differ from the worked-out 600 and -3000,
    // so matching them shows the column was read, not recomputed.
    rows[3].shareChange = 601;   // fund 0, stock 1, 2012Q2
    rows[4].shareChange = 0;     // unchanged
    rows[8].shareChange = -2999; // fund 0, stock 2, 2012Q2
    writeHistFile(dir.path(), rows);
    MemDatabase db(QStringLiteral("periodshare"));
    const std::array tablesToLoad = {kHoldingHistoryTable};
    loadViewTables(db, dir.path(), tablesToLoad);
    const std::vector<PeriodHolding> q2 = readFundPeriodHoldings(db, 0, 20120630);
    QCOMPARE(q2.size(), std::size_t(2));
    QCOMPARE(q2[0].shareChange, 601.0);
    QCOMPARE(q2[1].shareChange, -2999.0);
    // Index 1 is fund 1, whose written 0 is kept.
    QCOMPARE(readStockPeriodHolders(db, 1, 20120630)[1].shareChange, 0.0);
}

void PeriodHoldingsTest::cellsAndColours() {
    Loaded data;
    PeriodHolding row;
    row.smID = 2;
    row.codeId = 1;
    row.shares = 26000;
    row.value = 250000000;
    row.change = 2;
    row.shareChange = 6000;
    // Shares and share change are shown in units of 10000 (26000 gives 2.60, 6000 gives +0.60 with
    // its sign), value in units of 100000000 (250000000 gives 2.50亿).
    QCOMPARE(fundPeriodCells(row, data.tables),
             (std::array<QString, 6>{u"600001"_qs, u"股1"_qs, u"2.60"_qs, u"2.50亿"_qs, u"+0.60"_qs,
                                     u"加仓"_qs}));
    row.change = 5;
    row.shares = 0;
    row.value = 0;
    row.shareChange = -5000;
    // The stock's list leads with the fund name instead of code and name; a zero value leaves its
    // cell empty, while zero shares show as 0.00.
    QCOMPARE(stockPeriodCells(row, data.tables),
             (std::array<QString, 5>{u"私募2"_qs, u"0.00"_qs, QString(), u"-0.50"_qs,
                                     u"退出前十大"_qs}));
    const auto colour = [](const char16_t* header, const char16_t* text) {
        CellPaintInput input;
        input.header = QString::fromUtf16(header);
        input.text = QString::fromUtf16(text);
        return periodHoldingCellStyle(input).textColor;
    };
    QCOMPARE(colour(u"变动", u"新进"), colorFromTColor(theme::kRise));
    QCOMPARE(colour(u"变动", u"退出前十大"), colorFromTColor(theme::kFall));
    QCOMPARE(colour(u"变动", u"不变"), colorFromTColor(theme::kText));
    QCOMPARE(colour(u"持股变动(万股)", u"+0.60"), colorFromTColor(theme::kRise));
    QCOMPARE(colour(u"持股变动(万股)", u"-0.50"), colorFromTColor(theme::kFall));
    QCOMPARE(colour(u"股票代码", u"600001"), colorFromTColor(theme::kFall));
    QCOMPARE(colour(u"私募名称", u"私募2"), colorFromTColor(theme::kTitle));
}

void PeriodHoldingsTest::keysMoveThePeriod() {
    struct Case {
        int current, count, key, moved;
    };
    // Rows are (current, count, key, expected): with nothing chosen (-1) either arrow picks the
    // last period, arrows stop at the ends, Home and End jump, other keys leave the index, no
    // periods gives -1, and an index past the end, 7 of 5, moves Left to 3.
    const Case cases[] = {
        {-1, 5, Qt::Key_Left, 4}, {-1, 5, Qt::Key_Right, 4}, {2, 5, Qt::Key_Left, 1},
        {0, 5, Qt::Key_Left, 0},  {4, 5, Qt::Key_Right, 4},  {2, 5, Qt::Key_Home, 0},
        {2, 5, Qt::Key_End, 4},   {2, 5, Qt::Key_A, 2},      {3, 0, Qt::Key_Left, -1},
        {7, 5, Qt::Key_Left, 3},
    };
    for (const Case& c : cases)
        QCOMPARE(periodAfterKey(c.current, c.count, c.key), c.moved);
}

void PeriodHoldingsTest::chartOpensPeriodsByClickAndKeys() {
    PeriodChart chart;
    chart.resize(400, 160);
    chart.setSeries(
        {{20120331, 1e6, 1}, {20120630, 2e6, 2}, {20120930, 3e6, 3}, {20121231, 1e6, 1}},
        u"市值"_qs, u"家数"_qs);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QSignalSpy opened(&chart, &PeriodChart::periodActivated);
    // Plot from x 64 to 364: four slots of 75 pixels.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(64 + 75 + 30, 80));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toInt(), 1);
    QCOMPARE(chart.currentPeriod(), 1);
    QVERIFY(chart.hasFocus());
    // Outside the plot nothing opens.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(10, 80));
    QCOMPARE(opened.count(), 1);

    // Arrows only move the current period; the count stays at one until Return sends
    // periodActivated for index 3.
    QTest::keyClick(&chart, Qt::Key_Right);
    QTest::keyClick(&chart, Qt::Key_Right);
    QCOMPARE(chart.currentPeriod(), 3);
    QCOMPARE(opened.count(), 1);
    QTest::keyClick(&chart, Qt::Key_Return);
    QCOMPARE(opened.count(), 2);
    QCOMPARE(opened.at(1).at(0).toInt(), 3);
    // New points: nothing chosen, Enter opens nothing until an arrow chooses.
    chart.setSeries({{20120331, 1e6, 1}}, u"市值"_qs, u"家数"_qs);
    QCOMPARE(chart.currentPeriod(), -1);
    QTest::keyClick(&chart, Qt::Key_Enter);
    QCOMPARE(opened.count(), 2);
    // With one point, Left from no choice picks index 0, which Enter then sends.
    QTest::keyClick(&chart, Qt::Key_Left);
    QTest::keyClick(&chart, Qt::Key_Enter);
    QCOMPARE(opened.count(), 3);
    QCOMPARE(opened.at(2).at(0).toInt(), 0);
}

void PeriodHoldingsTest::dialogSaysWhatItCannotShow() {
    QTemporaryDir dir;
    MemDatabase db(QStringLiteral("periodnone"));
    ReferenceTables tables;
    fillHistoryNames(tables, 2, 2);
    PeriodHoldingsDialog dialog(ViewContext{db, tables, dir.path(), nullptr, {}});
    // db is empty, so the dialog shows the download prompt with only the header row, while the
    // title is still built from the name and period.
    dialog.showFund(1, u"私募1"_qs, 20120630);
    QCOMPARE(dialog.stateText(), u"没有私募持股历史数据，请进行盘后数据下载！"_qs);
    QCOMPARE(dialog.holdingList().grid().rowCount(), 1);
    QCOMPARE(dialog.windowTitle(), u"私募1 2012年2季度持股"_qs);

    Loaded data;
    PeriodHoldingsDialog shown(data.context());
    // A stock's quarter shown before leaves no column widths behind for the fund's.
    shown.showStock(1, 20120630);
    // A width of 300 set under the stock layout must be replaced by the fund layout's width of 64
    // when showFund rebuilds the columns.
    shown.holdingList().grid().setColWidth(1, 300);
    shown.showFund(0, u"私募0"_qs, 20120630);
    QCOMPARE(shown.holdingList().grid().colWidth(1), 64);
    QCOMPARE(shown.stateText(), u"共2只股票"_qs);
    const ResultGrid& grid = shown.holdingList().grid();
    // One header row plus fund 0's two stocks in 2012Q2; cell takes column then row, so column 5
    // is the share change, 600 shown as +0.06, and column 6 of row 2 is stock 2's Change 4.
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.cell(0, 0), u"序号"_qs);
    QCOMPARE(grid.cell(2, 1), u"股1"_qs);
    QCOMPARE(grid.cell(5, 1), u"+0.06"_qs);
    QCOMPARE(grid.cell(6, 2), u"减仓"_qs);
    QVERIFY(shown.holdingList().columnSorting());
    // grid refers to the same grid object, so after this call it sees the cleared list with only
    // its header row.
    shown.showFund(0, u"私募0"_qs, 20111231);
    QCOMPARE(shown.stateText(), u"该季度没有持股记录。"_qs);
    QCOMPARE(grid.rowCount(), 1);
}

void PeriodHoldingsTest::holdersChartOpensTheStocksQuarter() {
    Loaded data;
    QWidget window;
    // The dialog is later found among window's children, so it is created under the context's
    // window.
    ViewContext context{data.db, data.tables, data.dir.path(), &window, {}};
    HoldersPanel panel(context, nullptr, data.dir.filePath(u"size.json"_qs));
    panel.showStock(1);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    PeriodChart& chart = panel.chart();
    QCOMPARE(chart.points().size(), std::size_t(2));
    chart.setFocus();
    QTest::keyClick(&chart, Qt::Key_Left); // the latest period first
    QTest::keyClick(&chart, Qt::Key_Return);
    auto* dialog = window.findChild<PeriodHoldingsDialog*>(u"periodHoldingsDialog"_qs);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), u"600001 股1 2012年2季度持股私募"_qs);
    // Four funds hold stock 1 in 2012Q2, plus the header row.
    QCOMPARE(dialog->holdingList().grid().rowCount(), 5);
    QCOMPARE(dialog->holdingList().grid().cell(1, 1), u"私募0"_qs);
    QCOMPARE(dialog->stateText(), u"共4家私募"_qs);
    // The same dialog shows the next quarter asked for.
    QTest::keyClick(&chart, Qt::Key_Left);
    QTest::keyClick(&chart, Qt::Key_Return);
    QCOMPARE(window.findChildren<PeriodHoldingsDialog*>().size(), 1);
    QCOMPARE(dialog->windowTitle(), u"600001 股1 2012年1季度持股私募"_qs);
}

QTEST_MAIN(PeriodHoldingsTest)
#include "periodholdings_test.moc"
