/*
 * Qt Test cases that drive the ranking view from outside and check its grids, labels, bars, chart
 * and messages, finding each child widget by object name. Each case builds a Harness and writes
 * fixture files into the harness's temporary folder or fills its reference tables. It then calls
 * start, or startAndFill, which waits until the deferred first fill has run. The fill-row observer
 * hook lets a case act in the middle of a fill: it can close the progress dialog, throw, or send
 * user input, to check cancelling and reentry. init pins the clock to one day and cleanup resets
 * it, so date-derived text stays the same.
 */
#include "../manualtext.h"
#include "rankingfixtures.h"

#include "data/valueformat.h"
#include "grid/gridview.h"
#include "grid/periodchart.h"
#include "grid/progressdialog.h"
#include "grid/progressloop.h"
#include "grid/resultgrid.h"
#include "grid/viewparts.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/tablefile.h"
#include "views/holders/periodholdingsdialog.h"
#include "views/ranking/barshape.h"
#include "views/ranking/limitedsplitter.h"
#include "views/ranking/rankingview.h"

#include <QApplication>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>
#include <stdexcept>

using namespace tamso;
using namespace tamso::test;

namespace {

// A ranking view on its own data folder and database, with its messages captured.
struct Harness {
    // Data folder handed to the view by start; fixture files must be written into it before start
    // is called.
    QTemporaryDir dir;
    // In-memory database the view registers its tables in; after start it holds the four tables
    // checked in myShowPreparesQueriesAndGrids.
    MemDatabase db{QStringLiteral("MEMDB")};
    // Reference tables filled by fillTables or fillHolders before start; the view reaches them
    // through its ViewContext.
    ReferenceTables tables;
    // Null until start runs, so every accessor below needs start to have been called first.
    std::unique_ptr<RankingView> frame;
    // Each text the view reports through its message sink, in order; cases compare the whole list
    // or its size.
    QStringList messages;

    // The message sink is set before show and prepareFirstShow, so a message raised by the first
    // fill is already captured.
    void start() {
        frame = std::make_unique<RankingView>(ViewContext{db, tables, dir.path(), nullptr, {}});
        frame->setMessageSink([this](const QString& text, MessageIcon icon) {
            // A message with any other icon fails the running test. On failure QCOMPARE returns
            // from this lambda, so that text is not appended.
            QCOMPARE(icon, MessageIcon::Information);
            messages << text;
        });
        // The positions and sizes pinned in the cases are taken at this size unless a case resizes
        // the view.
        frame->resize(1200, 700);
        frame->show();
        frame->prepareFirstShow();
    }
    // Starts and waits for the deferred first fill to end.
    void startAndFill() {
        start();
        // The timer going idle only means the fill has begun, so isFilling is polled as well;
        // QTRY_VERIFY keeps processing events until both hold or it times out.
        QTRY_VERIFY(!timer()->isActive() && !frame->isFilling());
    }

    // Lookups by object name return null when no such child exists; the callers dereference the
    // result without checking it.
    QTimer* timer() const { return frame->findChild<QTimer*>(QStringLiteral("deferredLoadTimer")); }
    QLabel* label(const char* name) const {
        return frame->findChild<QLabel*>(QString::fromLatin1(name));
    }
    QString text(const char* name) const { return label(name)->text(); }
    BarShape* bar(const char* name) const {
        return frame->findChild<BarShape*>(QString::fromLatin1(name));
    }
    QLineEdit* edit() const { return frame->findChild<QLineEdit*>(QStringLiteral("searchEdit")); }
    QPushButton* button() const {
        return frame->findChild<QPushButton*>(QStringLiteral("searchButton"));
    }
    GridView* gridView(const char* name) const {
        return frame->findChild<GridView*>(QString::fromLatin1(name));
    }
    LimitedSplitter* splitter(const char* name) const {
        return frame->findChild<LimitedSplitter*>(QString::fromLatin1(name));
    }
    // Clicks the centre of column 1 in the given grid row. Row 0 is the header row, so gridRow 1
    // is the first fund.
    void clickRow(int gridRow) const {
        GridView* view = gridView("rankList");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->cellRect(1, gridRow).center());
    }
    // Takes the same path a user does: it types the text and clicks the search button.
    void search(const QString& text) const {
        edit()->setText(text);
        QTest::mouseClick(button(), Qt::LeftButton);
    }
    // Reads column 1 from grid row 1 on, skipping the header row; an empty list has rowCount 1 and
    // gives an empty list here.
    QStringList names() const {
        QStringList list;
        for (int r = 1; r < frame->rankGrid().rowCount(); ++r)
            list << frame->rankGrid().cell(1, r);
        return list;
    }
};

// Message the view sends when the ranking table has no usable data, whether the table is missing,
// damaged or empty, and again on each search.
const QString kEmptyMessage = QStringLiteral("没有私募排行榜数据，请进行盘后数据下载！");

// n funds "基金01".."基金n" with rates n..1 (so row r lists fund r - 1), data for fund 0 only.
std::vector<FundFixture> numberedFunds(int n) {
    // For n = 3: 基金01 with rate 3, 基金02 with rate 2, 基金03 with rate 1. Because the list query
    // orders by DriftGainRate descending, funds list in id order.
    std::vector<FundFixture> funds;
    for (int i = 0; i < n; ++i) {
        FundFixture f;
        f.smID = i;
        // The width of 2 is a minimum, so i = 0 gives 基金01, i = 9 gives 基金10, and i = 399 gives
        // 基金400 without truncation.
        f.smName = QStringLiteral("基金%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        f.driftGainRate = n - i;
        funds.push_back(f);
    }
    return funds;
}

} // namespace

// QTest runs every private slot as a test, with init before each one and cleanup after it.
class RankingViewTest : public QObject {
    Q_OBJECT

private slots:
    // A fixed today keeps elapsed-time text stable; against 2008-03-05 it gives exactly 4年零0个月.
    void init() { Clock::setToday(QDate(2012, 3, 5)); }
    void cleanup() { Clock::reset(); }

    void myShowPreparesQueriesAndGrids();
    void firstFillListsFundsAndShowsProfile();
    void clickShowsAnotherFund();
    void profileChartFollowsTheCurrentFund();
    void profileChartWithoutHistoryTable();
    void dragShowsTheRowReleasedOn();
    void refillMakesRowOneCurrent();
    void emptyProfileShowsNoPlaceholders();
    void withoutRankingTable_data();
    void withoutRankingTable();
    void missingPerFundTablesLeaveTheirBlocksEmpty();
    void searchMatchesLiteralText();
    void searchTextIsNeverAPattern();
    void manualTellsTheSearchAsItWorks();
    void cancelledFillKeepsOnlyReachedRows();
    void closeFromTheEventLoopStopsTheFill();
    void rowsNotReachedShowNothingOld();
    void failedFillLeavesTheViewUsable();
    void inputDuringFillDoesNotDisturbIt();
    void splittersRefuseTooSmallPanels();
    void panelsUsableAtTheSmallestWindow();
    void cellsPaintedDarkWithBars();
    void sortedListKeepsTheCurrentFund();
    void profileChartOpensTheFundsQuarter();
};

// Checks the state right after start, before the deferred fill: queries are prepared but unopened,
// grids hold only their header row, and the fill timer is pending.
void RankingViewTest::myShowPreparesQueriesAndGrids() {
    Harness h;
    SmallDataSet().write(h.dir.path());
    h.start();
    QCOMPARE(h.db.tableNames(),
             (QStringList{QStringLiteral("T_smAll"), QStringLiteral("T_smLove"),
                          QStringLiteral("T_smNear"), QStringLiteral("T_smPHB")}));
    // The queries are checked by their SQL text. The per-fund ones bind smID as a named parameter,
    // and the preference query keeps at most four rows.
    RankingQueries& q = h.frame->queries();
    QCOMPARE(q.rankList.sql(), QStringLiteral("select * from T_smPHB order by DriftGainRate desc"));
    QCOMPARE(
        q.preference.sql(),
        QStringLiteral("select * from T_smLove where smID=:smID order by OptCount desc limit 4"));
    QCOMPARE(q.fullLargest.sql(),
             QStringLiteral("select max(Amount) as Amount from T_smAll where smID=:smID"));
    // None of the six queries is opened before the timer fires, so show does no data reading.
    for (MemQuery* query : {&q.rankList, &q.recentHoldings, &q.fullRecord, &q.preference,
                            &q.recentLargest, &q.fullLargest})
        QVERIFY(!query->isOpen());
    // cell takes the column first and the row second; row 0 holds the column captions.
    QCOMPARE(h.frame->rankGrid().colCount(), 12);
    QCOMPARE(h.frame->rankGrid().cell(11, 0), QStringLiteral("平均持股时间"));
    QCOMPARE(h.frame->recentHoldingsGrid().colCount(), 6);
    QCOMPARE(h.frame->recentHoldingsGrid().cell(5, 0), QStringLiteral("对比大盘"));
    QCOMPARE(h.frame->fullRecordGrid().cell(5, 0), QStringLiteral("所属行业"));
    for (ResultGrid* grid :
         {&h.frame->rankGrid(), &h.frame->recentHoldingsGrid(), &h.frame->fullRecordGrid()})
        QCOMPARE(grid->rowCount(), 1); // nothing listed before the first fill
    // The first fill waits on this timer, so the view can be shown before any data is read.
    QVERIFY(h.timer()->isActive());
    QCOMPARE(h.timer()->interval(), 100);
    // The layout's captions and places.
    QCOMPARE(h.text("searchCaption"), QStringLiteral("私募名称："));
    // Exact pixel geometry, valid at the harness size of 1200 by 700.
    QCOMPARE(h.edit()->geometry(), QRect(82, 6, 79, 20));
    QCOMPARE(h.button()->text(), QStringLiteral("查找"));
    QCOMPARE(h.text("preferenceCaption"), QStringLiteral("投资偏好"));
    QCOMPARE(h.label("bandCount4")->pos(), QPoint(400, 123));
    QCOMPARE(h.bar("bandBar3")->pos(), QPoint(334, 101));
    QCOMPARE(h.text("recentHoldingsCaption"), QStringLiteral("近期持股：0只"));
}

void RankingViewTest::firstFillListsFundsAndShowsProfile() {
    Harness h;
    SmallDataSet().write(h.dir.path());
    SmallDataSet::fillTables(h.tables);
    h.startAndFill();
    QVERIFY(h.messages.isEmpty());
    QCOMPARE(h.names(), (QStringList{QStringLiteral("阳光进取一号"), QStringLiteral("阳光价值"),
                                     QStringLiteral("稳健成长")}));
    QCOMPARE(h.frame->rankGrid().fixedRows(), 1);
    QCOMPARE(h.text("dataDateLabel"), QStringLiteral("最新数据日期：2012-01-19"));
    // The progress dialog is closed once the fill ends. In the title below, the entry date
    // 2008-03-05 against the pinned today 2012-03-05 gives 4年零0个月.
    QCOMPARE(h.frame->progressDialog().isShown(), false);

    // The profile of the first row.
    QCOMPARE(
        h.text("profileTitle"),
        QStringLiteral("操作股票分析  阳光进取  入市时间：2008年03月05日  炒股年限：4年零0个月"));
    QCOMPARE(h.text("operatedStocksLabel"), QStringLiteral("累计操作过股票35只"));
    QCOMPARE(h.text("totalReturnLabel"), QStringLiteral("累计投资回报率：-3.00%"));
    QCOMPARE(h.text("preferenceName2"), QStringLiteral("房地产开发与"));
    QCOMPARE(h.text("preferenceCount1"), QStringLiteral("12只"));
    QVERIFY(h.label("preferenceName4")->isVisible());
    // Expected bar widths in pixels, in order from the first bar to the fourth. A band with zero
    // width is still compared.
    const int loveWidths[4] = {60, 30, 15, 5};
    const int bandWidths[4] = {26, 60, 0, 17};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(
            h.bar(QStringLiteral("preferenceBar%1").arg(i + 1).toLatin1().constData())->barWidth(),
            loveWidths[i]);
        QCOMPARE(h.bar(QStringLiteral("bandBar%1").arg(i + 1).toLatin1().constData())->barWidth(),
                 bandWidths[i]);
    }
    QCOMPARE(h.text("bandCount2"), QStringLiteral("7只"));
    QCOMPARE(h.text("recentHoldingsCaption"), QStringLiteral("近期持股：2只"));
    QCOMPARE(h.text("fullRecordCaption"), QStringLiteral("全部作战记录：3只"));
    // Three rows here means the header plus the two holdings counted in the caption 近期持股：2只.
    ResultGrid& nearGrid = h.frame->recentHoldingsGrid();
    QCOMPARE(nearGrid.rowCount(), 3);
    // The column-2 value of the second holding, 30, matches the 30-pixel bar that
    // cellsPaintedDarkWithBars samples in that cell.
    QCOMPARE(nearGrid.object(0, 2), 10);
    QCOMPARE(nearGrid.object(2, 2), 30);
    QCOMPARE(nearGrid.cell(3, 1), QStringLiteral("减仓"));
    QCOMPARE(h.frame->fullRecordGrid().object(0, 1), 250);
    QCOMPARE(h.frame->fullRecordGrid().cell(5, 3), QStringLiteral("证券买卖"));
}

void RankingViewTest::clickShowsAnotherFund() {
    Harness h;
    SmallDataSet().write(h.dir.path());
    SmallDataSet::fillTables(h.tables);
    h.startAndFill();
    h.clickRow(2); // 阳光价值: one sector, no holdings
    QCOMPARE(h.frame->rankGrid().currentRow(), 2);
    QVERIFY(h.text("profileTitle").startsWith(QStringLiteral("操作股票分析  阳光价值  ")));
    // A fund with a single sector shows only the first preference slot; slots 2 to 4 are hidden,
    // not left blank.
    QVERIFY(h.label("preferenceName1")->isVisible());
    QVERIFY(!h.label("preferenceName2")->isVisible());
    QVERIFY(!h.bar("preferenceBar2")->isVisible());
    QCOMPARE(h.text("preferenceName1"), QStringLiteral("证券买卖"));
    QCOMPARE(h.text("recentHoldingsCaption"), QStringLiteral("近期持股：0只"));
    QCOMPARE(h.frame->recentHoldingsGrid().rowCount(), 1);
    QCOMPARE(h.frame->fullRecordGrid().rowCount(), 1);
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(h.bar(QStringLiteral("bandBar%1").arg(k).toLatin1().constData())->barWidth(), 0);
    QVERIFY(h.messages.isEmpty());
}

// The profile's history chart shows the periods of the fund in the current row, whichever way the
// row became current, and says so when that fund has none.
void RankingViewTest::profileChartFollowsTheCurrentFund() {
    // The history file is written next to SmallDataSet's files before start, so the first fill
    // already finds it.
    Harness h;
    SmallDataSet().write(h.dir.path());
    SmallDataSet::fillTables(h.tables);
    // Each row is fund id, report date as a yyyymmdd integer, amount and count, as the points read
    // back below show. Fund 0's rows are written newest first to check that the chart sorts them.
    TableFileWriter writer = openTableFileWriter(h.dir.path(), kHoldingPeriodTable);
    writer.addRow({qint64(2), qint64(20111231), 7000000.0, qint64(4)});
    writer.addRow({qint64(0), qint64(20111231), 3000000.0, qint64(2)});
    writer.addRow({qint64(0), qint64(20110930), 1000000.0, qint64(1)});
    writer.finish();
    h.startAndFill();
    const PeriodChart& chart = h.frame->historyChart();
    // Reads the chart's points anew on each call, so every comparison sees what the chart
    // currently holds.
    const auto periods = [&chart] {
        QList<std::pair<qint32, int>> list;
        for (const PeriodChartPoint& point : chart.points())
            list.append({point.reportDate, point.count});
        return list;
    };
    // Row 1, fund 0: its two periods, oldest first.
    QCOMPARE(periods(), (QList<std::pair<qint32, int>>{{20110930, 1}, {20111231, 2}}));
    QCOMPARE(chart.points()[1].amount, 3000000.0);
    h.clickRow(2); // fund 2
    QCOMPARE(periods(), (QList<std::pair<qint32, int>>{{20111231, 4}}));
    // Down from grid row 2 makes row 3 current. In SmallDataSet that row is fund 1, which has no
    // periods.
    QTest::keyClick(h.gridView("rankList"), Qt::Key_Down); // fund 1: no periods
    QCOMPARE(h.frame->rankGrid().currentRow(), 3);
    QVERIFY(chart.points().empty());
    QCOMPARE(chart.emptyText(), QStringLiteral("没有该私募的历史数据"));
    h.clickRow(1);
    QCOMPARE(periods().size(), 2);
    // A search that finds nothing leaves no fund, and no chart of the last one.
    h.search(QStringLiteral("没有这个"));
    // A no-match search clears the chart and also its empty text. This differs from a fund with no
    // periods, which shows 没有该私募的历史数据.
    QVERIFY(chart.points().empty());
    QVERIFY(chart.emptyText().isEmpty());

    // In the profile, under the full record, high enough to read; the old window is gone.
    QWidget* full = h.frame->findChild<QWidget*>(QStringLiteral("fullRecordPanel"));
    // The chart's top, in view coordinates, must lie below the bottom edge of the full-record
    // panel.
    QVERIFY(chart.isVisible());
    QVERIFY(chart.mapTo(h.frame.get(), QPoint(0, 0)).y() >
            full->mapTo(h.frame.get(), QPoint(0, full->height())).y());
    // The grids keep their room: the full record its height, the recent holdings five rows.
    QVERIFY(chart.height() >= 100 && chart.height() <= RankingView::kHistoryChartHeight);
    // Adding the chart does not shrink the full-record panel from its fixed height.
    QCOMPARE(full->height(), RankingView::kFullRecordHeight);
    QVERIFY(h.frame->findChild<QWidget*>(QStringLiteral("recentHoldingsPanel"))->height() >=
            RankingView::kRecentRoomBesideChart);
    QVERIFY(!h.frame->findChild<QPushButton*>(QStringLiteral("fundHistoryButton")));
}

void RankingViewTest::profileChartWithoutHistoryTable() {
    Harness h;
    // Without smperiod.mem the chart shows a text asking for a data download, not the per-fund
    // text.
    SmallDataSet().write(h.dir.path()); // no smperiod.mem
    SmallDataSet::fillTables(h.tables);
    h.startAndFill();
    QVERIFY(h.messages.isEmpty()); // an older data set is no error
    QVERIFY(h.text("profileTitle").startsWith(QStringLiteral("操作股票分析  阳光进取  ")));
    QVERIFY(h.frame->historyChart().points().empty());
    QCOMPARE(h.frame->historyChart().emptyText(),
             QStringLiteral("没有私募历史数据，请进行盘后数据下载！"));
}

// A press on row 1 and a release on row 2 must leave row 2 current, with its profile shown.
void RankingViewTest::dragShowsTheRowReleasedOn() {
    Harness h;
    SmallDataSet().write(h.dir.path());
    SmallDataSet::fillTables(h.tables);
    h.startAndFill();
    GridView* view = h.gridView("rankList");
    QWidget* port = view->viewport();
    const QPoint from = view->cellRect(1, 1).center();
    const QPoint to = view->cellRect(1, 2).center();
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    // Built by hand so that the move event carries the held left button in its buttons state while
    // the button itself is NoButton.
    QMouseEvent move(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    QCOMPARE(h.frame->rankGrid().currentRow(), 2);
    QVERIFY(h.text("profileTitle").startsWith(QStringLiteral("操作股票分析  阳光价值  ")));

    // Keys move the current row as well.
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(h.frame->rankGrid().currentRow(), 1);
    QVERIFY(h.text("profileTitle").startsWith(QStringLiteral("操作股票分析  阳光进取  ")));
}

// After any search the first listed row becomes current, even if row 25 was current before.
void RankingViewTest::refillMakesRowOneCurrent() {
    Harness h;
    writePhbFile(h.dir.path(), numberedFunds(30));
    std::vector<QString> holders;
    for (int i = 1; i <= 30; ++i)
        holders.push_back(QStringLiteral("H%1").arg(i, 2, 10, QLatin1Char('0')));
    // The holders are named H01 to H30 in fund order, so the profile title of grid row r shows H
    // followed by the two-digit r.
    fillHolders(h.tables, holders);
    h.startAndFill();

    // 基金 matches all 30 funds. 基金0 matches only 基金01 to 基金09, which is 9; 基金10 and later have 1 or
    // higher after 基金.
    const struct {
        const char16_t* text;
        int rows;
    } cases[] = {{u"基金", 30}, {u"基金0", 9}};
    for (const auto& c : cases) {
        h.clickRow(25);
        QCOMPARE(h.frame->rankGrid().currentRow(), 25);
        QVERIFY(h.text("profileTitle").startsWith(QStringLiteral("操作股票分析  H25  ")));
        h.search(QString::fromUtf16(c.text));
        QCOMPARE(h.frame->rankGrid().rowCount(), c.rows + 1);
        QCOMPARE(h.frame->rankGrid().currentRow(), 1);
        QVERIFY(h.text("profileTitle").startsWith(QStringLiteral("操作股票分析  H01  ")));
        // An empty search restores the full list, so the next case again has a row 25 to click.
        h.search(QString());
    }
}

void RankingViewTest::emptyProfileShowsNoPlaceholders() {
    Harness h;
    SmallDataSet().write(h.dir.path());
    SmallDataSet::fillTables(h.tables);
    const auto checkEmpty = [&h] {
        QCOMPARE(h.text("profileTitle"), QStringLiteral("操作股票分析"));
        for (const char* name : {"operatedStocksLabel", "averageReturnLabel", "totalReturnLabel",
                                 "bandCount1", "bandCount4"})
            QCOMPARE(h.text(name), QString());
        for (int i = 1; i <= 4; ++i) {
            const QByteArray n = QByteArray::number(i);
            QVERIFY(!h.label("preferenceName" + n)->isVisible());
            QVERIFY(!h.label("preferenceCount" + n)->isVisible());
            QVERIFY(!h.bar("preferenceBar" + n)->isVisible());
            QVERIFY(!h.bar("bandBar" + n)->isVisible());
        }
        QCOMPARE(h.frame->recentHoldingsGrid().rowCount(), 1);
        QCOMPARE(h.frame->fullRecordGrid().rowCount(), 1);
    };
    // Checked right after start, while the timer is still pending: the profile shows only its bare
    // title and no placeholder text.
    h.start(); // before the first fill nothing is selected
    checkEmpty();
    QTRY_VERIFY(!h.timer()->isActive() && !h.frame->isFilling());
    // After the fill a band bar is visible, so the hidden bars checked in checkEmpty are a real
    // change and not just an unshown view.
    QVERIFY(h.bar("bandBar2")->isVisible());
    h.search(QStringLiteral("不存在")); // no match: nothing selected again
    checkEmpty();
}

void RankingViewTest::withoutRankingTable_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("damaged") << QStringLiteral("damaged");
    QTest::newRow("empty") << QStringLiteral("empty");
}

void RankingViewTest::withoutRankingTable() {
    QFETCH(QString, kind);
    Harness h;
    SmallDataSet data;
    data.write(h.dir.path());
    // Each kind leaves SmallDataSet's other files in place and spoils only the ranking file: it is
    // removed, overwritten as unreadable, or written with no rows.
    const QString phb = filePath(h.dir.path(), "smphb.mem");
    if (kind == QStringLiteral("missing"))
        QFile::remove(phb);
    else if (kind == QStringLiteral("damaged"))
        writeDamagedFile(phb);
    else
        writePhbFile(h.dir.path(), {});
    // All three kinds give the same single message, a header-only list, an empty date label and
    // the bare profile title.
    h.startAndFill();
    QCOMPARE(h.messages, QStringList{kEmptyMessage});
    QCOMPARE(h.frame->rankGrid().rowCount(), 1);
    QCOMPARE(h.text("dataDateLabel"), QString());
    QCOMPARE(h.text("profileTitle"), QStringLiteral("操作股票分析")); // profile untouched
    // A search on the absent table reports the same, once per search, and nothing else.
    h.search(QStringLiteral("阳光"));
    // The failed search adds exactly one more copy of the same message.
    QCOMPARE(h.messages, (QStringList{kEmptyMessage, kEmptyMessage}));
}

void RankingViewTest::missingPerFundTablesLeaveTheirBlocksEmpty() {
    Harness h;
    SmallDataSet data;
    // Only the ranking file is written, so the per-fund tables are missing, and small.mem exists
    // but is damaged.
    writePhbFile(h.dir.path(), data.funds);
    writeDamagedFile(filePath(h.dir.path(), "small.mem"));
    SmallDataSet::fillTables(h.tables);
    h.startAndFill();
    QVERIFY(h.text("profileTitle").startsWith(QStringLiteral("操作股票分析  阳光进取  ")));
    // The average return comes from the ranking row itself, so it still shows while the per-fund
    // blocks are empty.
    QCOMPARE(h.text("averageReturnLabel"), QStringLiteral("平均投资回报率：12.34%"));
    // The damaged file is named with the reason, for the status bar.
    QCOMPARE(h.frame->dataErrors().size(), 1);
    QVERIFY(h.frame->dataErrors().first().startsWith(QStringLiteral("small.mem 无法读取（")));
    QCOMPARE(h.bar("bandBar2")->barWidth(), 60);
    for (const char* name : {"preferenceName1", "preferenceCount1"})
        QVERIFY(!h.label(name)->isVisible());
    QCOMPARE(h.text("recentHoldingsCaption"), QStringLiteral("近期持股：0只"));
    QCOMPARE(h.text("fullRecordCaption"), QStringLiteral("全部作战记录：0只"));
    QCOMPARE(h.frame->recentHoldingsGrid().rowCount(), 1);
    QCOMPARE(h.frame->fullRecordGrid().rowCount(), 1);
    // Moving through every row and back to row 1 must raise no message, although each fund's
    // tables are absent.
    for (int r : {2, 3, 1})
        h.clickRow(r);
    QVERIFY(h.text("profileTitle").startsWith(QStringLiteral("操作股票分析  阳光进取  ")));
    QVERIFY(h.messages.isEmpty());
}

void RankingViewTest::searchMatchesLiteralText() {
    Harness h;
    SmallDataSet().write(h.dir.path());
    SmallDataSet::fillTables(h.tables);
    h.startAndFill();

    h.search(QStringLiteral("阳光"));
    QCOMPARE(h.names(), (QStringList{QStringLiteral("阳光进取一号"), QStringLiteral("阳光价值")}));
    // Rank numbers are given within the filtered list; 阳光价值 is its second row.
    QCOMPARE(h.frame->rankGrid().cell(0, 2), QStringLiteral("2")); // numbered from 1
    // After a search the search text is left selected, so typing replaces it.
    QCOMPARE(h.edit()->selectedText(), QStringLiteral("阳光"));
    QVERIFY(h.text("profileTitle").contains(QStringLiteral("阳光进取")));

    h.edit()->setText(QStringLiteral("稳健"));
    // Return in the edit runs the same search as the button.
    QTest::keyClick(h.edit(), Qt::Key_Return);
    QCOMPARE(h.names(), QStringList{QStringLiteral("稳健成长")});
    // The date label follows the listed funds. With only 稳健成长 listed it shows 2012-03-31, not the
    // 2012-01-19 of the full list.
    QCOMPARE(h.text("dataDateLabel"), QStringLiteral("最新数据日期：2012-03-31"));

    h.search(QStringLiteral("不存在"));
    // The data are there: the message speaks of the search, and nothing stays selected.
    QCOMPARE(h.messages, QStringList{QStringLiteral("没有找到名称含“不存在”的私募")});
    QCOMPARE(h.frame->rankGrid().rowCount(), 1);
    // The grid keeps its header row (rowCount 1), while the view's model has no rows at all, and
    // the header stays visible.
    QCOMPARE(h.gridView("rankList")->model()->rowCount(), 0);
    QVERIFY(h.gridView("rankList")->horizontalHeader()->isVisible());
    QCOMPARE(h.text("dataDateLabel"), QString());
    QCOMPARE(h.text("profileTitle"), QStringLiteral("操作股票分析"));
    QCOMPARE(h.text("fullRecordCaption"), QStringLiteral("全部作战记录：0只"));

    h.search(QString());
    QCOMPARE(h.names().size(), 3);
    // Column 0's object holds the fund id: grid row 3 is fund 1, as in
    // profileChartFollowsTheCurrentFund.
    QCOMPARE(h.frame->rankGrid().object(0, 3), 1);
    // The search that restores the list adds no message; only the earlier no-match search raised
    // one.
    QCOMPARE(h.messages.size(), 1);
}

// Names hold a quote, a percent sign, an underscore and a case difference, to check that the
// search is plain, case-sensitive substring matching.
void RankingViewTest::searchTextIsNeverAPattern() {
    Harness h;
    std::vector<FundFixture> funds;
    const QString names[] = {QStringLiteral("A'B基金"), QStringLiteral("50%收益"),
                             QStringLiteral("x_y成长"), QStringLiteral("xzy成长"),
                             QStringLiteral("ABC"),     QStringLiteral("abc")};
    int id = 0;
    for (const QString& name : names) {
        FundFixture f;
        f.smID = id;
        f.smName = name;
        // Rates fall by one per name, so the list keeps the order the names are written in.
        f.driftGainRate = 100 - id++;
        funds.push_back(f);
    }
    writePhbFile(h.dir.path(), funds);
    h.startAndFill();
    QCOMPARE(h.names().size(), 6);

    // If _ matched any single character, x_y would also match xzy. If % matched anything, 5%收
    // would match 50%收益. The quote-and-comment text must match nothing.
    const struct {
        const char16_t* text;
        QStringList expected;
    } cases[] = {
        {u"'", {QStringLiteral("A'B基金")}},
        {u"A'B", {QStringLiteral("A'B基金")}},
        {u"%", {QStringLiteral("50%收益")}},
        {u"_", {QStringLiteral("x_y成长")}},
        {u"x_y", {QStringLiteral("x_y成长")}},
        {u"abc", {QStringLiteral("abc")}},
        {u"ABC", {QStringLiteral("ABC")}},
        {u"' or 1=1 --", {}},
        {u"5%收", {}},
    };
    // The message list is cleared per case, so the count below concerns that search alone.
    for (const auto& c : cases) {
        h.messages.clear();
        h.search(QString::fromUtf16(c.text));
        QCOMPARE(h.names(), c.expected);
        // Exactly one message when nothing matches, and none when something does.
        QCOMPARE(h.messages.size(), c.expected.isEmpty() ? 1 : 0);
    }
}

void RankingViewTest::manualTellsTheSearchAsItWorks() {
    Harness h;
    SmallDataSet().write(h.dir.path());
    SmallDataSet::fillTables(h.tables);
    h.startAndFill();
    // The user manual text must quote the view's own message and describe the search as it
    // behaves.
    const QString manual = manualText();
    QVERIFY(!manual.isEmpty());

    // A search with no match: the manual quotes the message as the view words it.
    h.search(QStringLiteral("…"));
    // The manual must hold the exact message text inside a paragraph of class message.
    QCOMPARE(h.messages.size(), 1);
    QVERIFY2(manual.contains(QStringLiteral("<p class=\"message\">") + h.messages.front() +
                             QStringLiteral("</p>")),
             qPrintable(h.messages.front()));
    // The data date goes with the listed funds: empty with the list, and the manual says so and
    // where the date stays shown.
    QCOMPARE(h.text("dataDateLabel"), QString());
    QVERIFY(manual.contains(
        u"查找没有结果、名单为空时，它也随之空白；当前数据的日期始终显示在状态栏中"));
    // The text is no pattern, and the manual does not call it one.
    h.search(QStringLiteral("%"));
    QCOMPARE(h.names(), QStringList());
    QVERIFY(manual.contains(u"没有通配符"));
    QVERIFY(!manual.contains(u"是通配符"));
}

void RankingViewTest::cancelledFillKeepsOnlyReachedRows() {
    Harness h;
    writePhbFile(h.dir.path(), numberedFunds(30));
    h.start();
    // The observer is called after each filled grid row with that row's number. Closing at row 3
    // must keep rows 1 to 3 and no more.
    h.frame->setFillRowObserver([&h](int row) {
        if (row == 3)
            h.frame->progressDialog().close(); // the user closes the dialog
    });
    QTRY_VERIFY(!h.timer()->isActive() && !h.frame->isFilling());
    // Four rows are the header plus the three funds reached before the close.
    QCOMPARE(h.frame->rankGrid().rowCount(), 4);
    QCOMPARE(h.frame->listedFunds().size(), std::size_t(3));
    QCOMPARE(h.names(), (QStringList{QStringLiteral("基金01"), QStringLiteral("基金02"),
                                     QStringLiteral("基金03")}));
    QVERIFY(h.messages.isEmpty()); // data exist: no "no data" message after a cancel
    QVERIFY(h.text("profileTitle").startsWith(QStringLiteral("操作股票分析  ")));
    QCOMPARE(h.frame->progressDialog().isShown(), false);
    // The view says the list is partial.
    QVERIFY(h.label("fillStatusLabel")->isVisible());
    QCOMPARE(h.text("fillStatusLabel"), QStringLiteral("列表未完整：已列出3个私募，共30个"));

    // Cancelled before the first row: an empty list, still no message, no fund shown.
    h.frame->setFillRowObserver({});
    // A zero-delay single shot posts the close to the event loop. search runs the whole fill
    // before it returns, and the close is taken when the fill first processes events, before any
    // row.
    QTimer::singleShot(0, h.frame.get(), [&h] { h.frame->progressDialog().close(); });
    h.edit()->setText(QStringLiteral("基金"));
    h.frame->search();
    QCOMPARE(h.frame->rankGrid().rowCount(), 1);
    QVERIFY(h.messages.isEmpty());
    QCOMPARE(h.text("profileTitle"), QStringLiteral("操作股票分析"));
    QCOMPARE(h.text("fillStatusLabel"), QStringLiteral("列表未完整：已列出0个私募，共30个"));

    // A complete fill ends the note.
    h.search(QString());
    // Thirty-one rows are the header plus all 30 funds; a complete fill also hides the
    // partial-list note.
    QCOMPARE(h.frame->rankGrid().rowCount(), 31);
    QVERIFY(!h.label("fillStatusLabel")->isVisible());
}

void RankingViewTest::closeFromTheEventLoopStopsTheFill() {
    // The fill does not process events at every row. The user's close, posted at row 10, is
    // handled once the event interval has passed (by row 12 at the latest, as row 11 takes that
    // long), and no row is filled after it.
    Harness h;
    // Four hundred funds keep the fill running well past the rows where the close is posted.
    writePhbFile(h.dir.path(), numberedFunds(400));
    h.start();
    int lastRow = 0;
    int closedAfterRow = 0;
    // lastRow always holds the last row filled, so the posted close can note where the fill stood
    // when it ran.
    h.frame->setFillRowObserver([&](int row) {
        lastRow = row;
        if (row == 10)
            QTimer::singleShot(0, h.frame.get(), [&] {
                closedAfterRow = lastRow;
                h.frame->progressDialog().window()->close(); // the user's close button
            });
        // Sleeping past the progress event interval at row 11 makes the fill process events by row
        // 12 at the latest, as the opening comment states.
        if (row == 11)
            QThread::msleep(kProgressEventIntervalMs + 5);
    });
    QTRY_VERIFY(!h.timer()->isActive() && !h.frame->isFilling());
    // The close runs when the fill processes events after row 10 or after row 11. The list size
    // then equals that row, with no further row added.
    QVERIFY(closedAfterRow == 10 || closedAfterRow == 11);
    QCOMPARE(h.frame->listedFunds().size(), std::size_t(closedAfterRow));
    QCOMPARE(h.frame->rankGrid().rowCount(), closedAfterRow + 1);
    QVERIFY(!h.frame->progressDialog().isShown());
    QCOMPARE(h.text("fillStatusLabel"),
             QStringLiteral("列表未完整：已列出%1个私募，共400个").arg(closedAfterRow));
    QVERIFY(h.messages.isEmpty());

    // Without a close the same list fills in full.
    h.frame->setFillRowObserver({});
    h.search(QString());
    QCOMPARE(h.frame->rankGrid().rowCount(), 401);
    QCOMPARE(h.frame->rankGrid().cell(1, 400), QStringLiteral("基金400"));
}

void RankingViewTest::rowsNotReachedShowNothingOld() {
    Harness h;
    writePhbFile(h.dir.path(), numberedFunds(30));
    h.startAndFill();
    QCOMPARE(h.frame->rankGrid().rowCount(), 31);

    // "基金0" matches 9 funds, "基金" all 30. While a new fill runs, rows it has not reached are
    // empty; after a cancel they are gone.
    h.search(QStringLiteral("基金0"));
    // Ten rows are the header plus 基金01 to 基金09.
    QCOMPARE(h.frame->rankGrid().rowCount(), 10);
    bool checked = false;
    // At row 2 of the 30-fund fill, rows 3 and on must hold empty text and id 0, with nothing left
    // from the earlier 9-row list.
    h.frame->setFillRowObserver([&](int row) {
        ResultGrid& grid = h.frame->rankGrid();
        if (row == 2) {
            for (int r = 3; r < grid.rowCount(); ++r) {
                QCOMPARE(grid.cell(1, r), QString());
                QCOMPARE(grid.object(0, r), 0);
            }
            checked = true;
            h.frame->progressDialog().close();
        }
    });
    h.search(QStringLiteral("基金"));
    QVERIFY(checked);
    // Cancelled after row 2, the grid shrinks to the header plus the two rows reached.
    QCOMPARE(h.frame->rankGrid().rowCount(), 3);
    QCOMPARE(h.names(), (QStringList{QStringLiteral("基金01"), QStringLiteral("基金02")}));
}

void RankingViewTest::failedFillLeavesTheViewUsable() {
    Harness h;
    writePhbFile(h.dir.path(), numberedFunds(30));
    h.startAndFill();
    h.frame->setFillRowObserver([](int row) {
        if (row == 3)
            throw std::runtime_error("observer failed");
    });
    // search returns normally although the observer throws. The view handles the exception and
    // ends the fill as a cancel at row 3 would.
    h.frame->search();
    QVERIFY(!h.frame->isFilling());
    QVERIFY(!h.frame->progressDialog().isShown());
    QCOMPARE(h.frame->rankGrid().rowCount(), 4);
    QCOMPARE(h.text("fillStatusLabel"), QStringLiteral("列表未完整：已列出3个私募，共30个"));

    // The next search runs at once and lists in full.
    h.frame->setFillRowObserver({});
    // The next search is not blocked by the failed fill: it runs at once and lists in full.
    h.search(QStringLiteral("基金0"));
    QCOMPARE(h.frame->rankGrid().rowCount(), 10);
    QVERIFY(!h.label("fillStatusLabel")->isVisible());
    QVERIFY(h.messages.isEmpty());
}

void RankingViewTest::inputDuringFillDoesNotDisturbIt() {
    Harness h;
    std::vector<FundFixture> funds = numberedFunds(30);
    writePhbFile(h.dir.path(), funds);
    fillHolders(h.tables, {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    h.start();
    QList<int> rows;
    QString titleAfterClick;
    // When the fifth row is filled, the lambda searches, clicks, restarts the timer, waits and
    // hides the view. Row 20 shows the view again. None of this may restart or move the running
    // fill.
    h.frame->setFillRowObserver([&](int row) {
        rows << row;
        if (rows.size() == 5) {
            // The user types a search and presses 查找, clicks the second row, and the first
            // tick fires again: none of it may restart or move the running fill.
            h.search(QStringLiteral("基金1"));
            h.clickRow(2);
            titleAfterClick = h.text("profileTitle");
            // Restarting the deferred timer in the middle of a fill must not begin a second fill.
            h.frame->deferredLoadTimer().start();
            // Waiting 150 ms processes events longer than the timer's 100 ms interval, so the
            // timer fires during the fill.
            QTest::qWait(150);
            h.frame->hide(); // another view is shown meanwhile
        }
        if (rows.size() == 20)
            h.frame->show();
    });
    QTRY_VERIFY(!h.timer()->isActive() && !h.frame->isFilling());

    // The clicked fund showed at once.
    QVERIFY(titleAfterClick.startsWith(QStringLiteral("操作股票分析  乙  ")));
    // One full fill 1..30, then the deferred search's fill of 基金10..基金19.
    QList<int> expected;
    // 基金1 matches 基金10 to 基金19, ten funds; 基金01 does not match, since the character after 基金 is 0.
    for (int r = 1; r <= 30; ++r)
        expected << r;
    for (int r = 1; r <= 10; ++r)
        expected << r;
    QCOMPARE(rows, expected);
    QStringList names;
    for (int i = 10; i <= 19; ++i)
        names << QStringLiteral("基金%1").arg(i);
    QCOMPARE(h.names(), names);
    // 基金10 to 基金19 have ids 9 to 18, so grid row r holds id r + 8.
    for (int r = 1; r <= 10; ++r)
        QCOMPARE(h.frame->rankGrid().object(0, r), r + 8);
    QVERIFY(h.messages.isEmpty());
}

void RankingViewTest::splittersRefuseTooSmallPanels() {
    Harness h;
    SmallDataSet().write(h.dir.path());
    h.startAndFill();
    // The profile panel must be wider than 120 and the full-record panel taller than 60; both
    // limits are checked at the boundary.
    QVERIFY(!h.frame->acceptsProfileWidth(120));
    QVERIFY(h.frame->acceptsProfileWidth(121));
    QVERIFY(!h.frame->acceptsFullRecordHeight(60));
    QVERIFY(h.frame->acceptsFullRecordHeight(61));

    LimitedSplitter* s2 = h.splitter("profileSplitter");
    QCOMPARE(s2->sizes().at(1), RankingView::kProfilePanelWidth);
    // A refused handle move returns false and leaves the sizes unchanged.
    QVERIFY(!s2->tryMoveHandle(s2->positionForTrailingSize(120)));
    QCOMPARE(s2->sizes().at(1), RankingView::kProfilePanelWidth);
    QVERIFY(s2->tryMoveHandle(s2->positionForTrailingSize(121)));
    QCOMPARE(s2->sizes().at(1), 121);

    LimitedSplitter* s1 = h.splitter("holdingsSplitter");
    QCOMPARE(s1->sizes().at(1), RankingView::kFullRecordHeight);
    QVERIFY(!s1->tryMoveHandle(s1->positionForTrailingSize(60)));
    QCOMPARE(s1->sizes().at(1), RankingView::kFullRecordHeight);
    QVERIFY(s1->tryMoveHandle(s1->positionForTrailingSize(61)));
    QCOMPARE(s1->sizes().at(1), 61);

    // The history chart may be dragged smaller, but not below a readable height; once a handle
    // was dragged, a resize keeps what the user chose.
    LimitedSplitter* history = h.splitter("historySplitter");
    // The default chart height is saved to show that the refused move keeps it.
    const int chartHeight = history->sizes().at(1);
    QVERIFY(!history->tryMoveHandle(history->positionForTrailingSize(60)));
    QCOMPARE(history->sizes().at(1), chartHeight);
    QVERIFY(history->tryMoveHandle(history->positionForTrailingSize(90)));
    QCOMPARE(history->sizes().at(1), 90);
    h.frame->resize(1200, 690);
    QCoreApplication::processEvents();
    // After the resize the full-record panel keeps the 61 the user dragged to, rather than going
    // back to its default.
    QCOMPARE(s1->sizes().at(1), 61);
}

void RankingViewTest::panelsUsableAtTheSmallestWindow() {
    Harness h;
    SmallDataSet().write(h.dir.path());
    h.startAndFill();
    // The view's room in the smallest main window.
    h.frame->resize(kSmallestViewSize);
    // Processing events lets the layout apply the new size before anything is measured.
    QCoreApplication::processEvents();
    // Each grid shows at least three whole rows below its header.
    for (const char* name : {"rankList", "recentHoldingsGrid", "fullRecordGrid"}) {
        GridView* grid = h.gridView(name);
        QVERIFY2(grid->isVisible(), name);
        // Each viewport fits at least three rows of the default row height below the header.
        QVERIFY2(
            grid->viewport()->height() >= 3 * grid->verticalHeader()->defaultSectionSize(),
            qPrintable(
                QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(grid->viewport()->height())));
    }
    // Nothing of the view's tool bar is cut off.
    QWidget* searchBar = h.frame->findChild<QWidget*>(QStringLiteral("searchBar"));
    // Only the direct, visible children of the search bar are checked; each must end inside the
    // bar's width.
    for (QWidget* child : searchBar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            QVERIFY2(child->geometry().right() < searchBar->width(),
                     qPrintable(child->objectName()));
    QVERIFY(h.gridView("rankList")->width() >= 300);
    QWidget* recent = h.frame->findChild<QWidget*>(QStringLiteral("recentHoldingsPanel"));
    QWidget* full = h.frame->findChild<QWidget*>(QStringLiteral("fullRecordPanel"));
    QVERIFY(recent->height() >= 40);
    QVERIFY(recent->geometry().bottom() < full->geometry().top());
    // The history chart gave way: too little room to read it, so it is out of the way; it comes
    // back when the view grows again.
    QCOMPARE(full->height(), RankingView::kFullRecordHeight);
    QWidget* chartPanel = h.frame->findChild<QWidget*>(QStringLiteral("historyPanel"));
    // At the smallest size the chart panel is hidden instead of being squeezed below a readable
    // height.
    QVERIFY(!chartPanel->isVisible());
    // The grids have all the room they had before the chart came.
    LimitedSplitter* history = h.splitter("historySplitter");
    // Equal heights mean the hidden chart takes no room from the holdings splitter.
    QCOMPARE(h.splitter("holdingsSplitter")->height(), history->height());
    h.frame->resize(1200, 800);
    QCoreApplication::processEvents();
    QVERIFY(chartPanel->isVisible());
    // Once the view grows again, the chart returns at its default height and the full record keeps
    // its own.
    QCOMPARE(history->sizes().at(1), RankingView::kHistoryChartHeight);
    QCOMPARE(full->height(), RankingView::kFullRecordHeight);
}

void RankingViewTest::cellsPaintedDarkWithBars() {
    Harness h;
    SmallDataSet().write(h.dir.path());
    SmallDataSet::fillTables(h.tables);
    h.startAndFill();
    GridView* list = h.gridView("rankList");
    GridView* recent = h.gridView("recentHoldingsGrid");
    // grab forces a paint, and the column widths are set during painting; the events that follow
    // let those widths take effect.
    list->grab();
    recent->grab();
    QCoreApplication::processEvents(); // column widths set while painting
    QCOMPARE(list->grid().colWidth(0), 40);
    QCOMPARE(recent->grid().colWidth(2), 120);

    const QImage listImage = list->viewport()->grab().toImage();
    const QRect row2 = list->cellRect(0, 2);
    // Row 2 is not current and paints the plain cell background; row 1 is current and paints the
    // selected background.
    QCOMPARE(QColor(listImage.pixel(row2.left() + 30, row2.bottom() - 1)),
             colorFromTColor(theme::kCellBackground));
    const QRect row1 = list->cellRect(0, 1);
    QCOMPARE(QColor(listImage.pixel(row1.left() + 30, row1.bottom() - 1)),
             colorFromTColor(theme::kSelectedBackground));

    const QImage recentImage = recent->viewport()->grab().toImage();
    const QRect bar = recent->cellRect(2, 2); // 30-pixel bar of the second holding
    // Eight pixels below the cell top lies on the bar; seventeen pixels down lies below it, on the
    // cell background.
    QCOMPARE(QColor(recentImage.pixel(bar.left() + 15, bar.top() + 8)),
             colorFromTColor(theme::kBar));
    QCOMPARE(QColor(recentImage.pixel(bar.left() + 15, bar.top() + 17)),
             colorFromTColor(theme::kCellBackground));
}

// QTEST_MAIN supplies main, which makes the application object and runs every private slot,
// including those defined below.
QTEST_MAIN(RankingViewTest)

namespace {

// Clicks the middle of header section col, in the header viewport's coordinates.
void clickTitle(GridView* list, int col) {
    QHeaderView* header = list->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                             header->height() / 2));
}

// Maps each shown view row to its grid row, giving the displayed order in grid row numbers.
QList<int> shownRows(const GridView* list) {
    QList<int> rows;
    for (int v = 0; v < list->model()->rowCount(); ++v)
        rows.append(list->gridRowOf(v));
    return rows;
}

} // namespace

// Sorting by a column changes only the order shown: the selected fund and its profile stay, and
// a new fill (a search) is shown in the chosen order.
void RankingViewTest::sortedListKeepsTheCurrentFund() {
    // 阳光价值 is grid row 2; it must stay current and keep its profile through sorting and
    // re-sorting.
    Harness h;
    SmallDataSet().write(h.dir.path());
    SmallDataSet::fillTables(h.tables);
    h.startAndFill();
    h.clickRow(2); // 阳光价值, 1.00亿
    const QString title = h.text("profileTitle");
    QVERIFY(title.contains(u"阳光价值"_qs));
    GridView* list = h.gridView("rankList");
    // After two clicks on column 4 the list is sorted ascending; a third click below restores the
    // ranking order.
    clickTitle(list, 4);
    clickTitle(list, 4); // 当前资金量, smallest first
    QCOMPARE(list->sortState().order, Qt::AscendingOrder);
    // Ascending by capital, grid row 3 shows first and row 1 last.
    QCOMPARE(shownRows(list), (QList<int>{3, 2, 1}));
    QCOMPARE(h.frame->rankGrid().currentRow(), 2);
    // The current fund stays grid row 2, which is now shown in view row 1, counted from 0. The
    // rank column of the first shown row keeps its ranking value, 3.
    QCOMPARE(list->currentIndex().row(), 1);
    QCOMPARE(h.text("profileTitle"), title);
    // The ranks stay those of the ranking.
    QCOMPARE(list->model()->data(list->model()->index(0, 0)).toString(), u"3"_qs);

    h.search(u"阳光"_qs);
    QTRY_VERIFY(!h.frame->isFilling());
    // The sort is kept across the new fill. The order is polled because it may be applied only
    // after further events.
    QTRY_COMPARE(shownRows(list), (QList<int>{2, 1}));
    QCOMPARE(list->sortState().column, 4);
    // After the third click the shown rows are back in grid order, 1 and then 2.
    clickTitle(list, 4); // the third click: the ranking's own order
    QCOMPARE(shownRows(list), (QList<int>{1, 2}));
    QVERIFY(h.messages.isEmpty());
}

// A period chosen in the profile's history chart opens the fund's holdings of that quarter.
void RankingViewTest::profileChartOpensTheFundsQuarter() {
    Harness h;
    SmallDataSet().write(h.dir.path());
    SmallDataSet::fillTables(h.tables);
    TableFileWriter periods = openTableFileWriter(h.dir.path(), kHoldingPeriodTable);
    // Two periods of fund 0, the older with count 1 and the newer with count 2.
    periods.addRow({qint64(0), qint64(20110930), 9000.0, qint64(1)});
    periods.addRow({qint64(0), qint64(20111231), 19000.0, qint64(2)});
    periods.finish();
    TableFileWriter history = openTableFileWriter(h.dir.path(), kHoldingHistoryTable);
    // Holdings of fund 0: one row in the 20110930 period and two in the 20111231 period, which the
    // dialog lists below its header.
    history.addRow({qint64(0), qint64(1), qint64(20110930), 1000.0, 9000.0, qint64(1), 1000.0});
    history.addRow({qint64(0), qint64(1), qint64(20111231), 1500.0, 15000.0, qint64(2), 500.0});
    history.addRow({qint64(0), qint64(2), qint64(20111231), 500.0, 4000.0, qint64(1), 500.0});
    history.finish();
    h.startAndFill();
    PeriodChart& chart = h.frame->historyChart();
    QCOMPARE(chart.points().size(), std::size_t(2));
    chart.setFocus();
    QTest::keyClick(&chart, Qt::Key_Left); // the latest period
    QTest::keyClick(&chart, Qt::Key_Return);
    // The dialog is found among the top-level widgets; if there were several, the last one found
    // would be used.
    PeriodHoldingsDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<PeriodHoldingsDialog*>(widget))
            dialog = found;
    QVERIFY(dialog);
    // Taking ownership deletes the dialog when the test ends, so it does not outlive the harness.
    const std::unique_ptr<PeriodHoldingsDialog> owned(dialog);
    QVERIFY(dialog->isVisible());
    // The title joins the fund's full name and the quarter: report date 20111231 reads as
    // 2011年4季度.
    QCOMPARE(dialog->windowTitle(), u"阳光进取一号 2011年4季度持股"_qs);
    const ResultGrid& grid = dialog->holdingList().grid();
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.cell(2, 1), u"万科A"_qs);
    QCOMPARE(grid.cell(5, 1), u"+0.05"_qs);
    QCOMPARE(grid.cell(6, 1), u"加仓"_qs);
    QCOMPARE(grid.cell(2, 2), u"中信证券"_qs);
    QCOMPARE(grid.cell(6, 2), u"新进"_qs);
}

#include "rankingview_test.moc"
