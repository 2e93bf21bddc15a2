/*
 * Tests column sorting of result grids: the cycle of sort states that title clicks step through,
 * sortedGridRows and cellSortKey, which order grid rows by the value a cell shows, and a GridView
 * with sorting turned on, whose shown order, current row, menu entries, pause switch, copy and
 * export all follow the sort. Sorting changes only the order the view shows; the grid's rows and
 * cells stay where they are, and gridRowOf maps a shown row back to its grid row. fillColumn
 * builds the one-column lists, shownRows reads the shown order, and clickTitle clicks a column
 * title as a user would.
 */
#include "grid/gridactions.h"
#include "grid/gridsort.h"
#include "grid/gridview.h"
#include "grid/resultgrid.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace tamso;

class GridSortTest : public QObject {
    Q_OBJECT
private slots:
    void clicksCycleThroughTheOrders();
    void sortsByWhatCellsShow();
    void sortsByWhatCellsShow_data();
    void emptyCellsStayLastAndTiesKeepTheirOrder();
    void barColumnSortsByTheAmountItShows();
    void headerClicksSortTheViewAndKeepTheCurrentRow();
    void defaultOrderComesBackFromTheMenu();
    void changedRowsAreSortedAgainAndPausedRowsShowInGridOrder();
    void copiedRowsFollowTheShownOrder();
};

namespace {

// A one-column list under title with the texts given, rows 1..n.
void fillColumn(ResultGrid& grid, const QString& title, const QStringList& texts) {
    // Column 0 numbers the rows so that tests can tell them apart; column 1 is the one sorted.
    grid.setColCount(2);
    grid.setHeaderCommaText(u"序号,"_qs + title);
    resetGrid(grid, int(texts.size()));
    for (int r = 1; r <= texts.size(); ++r) {
        grid.setCell(0, r, QString::number(r));
        grid.setCell(1, r, texts[r - 1]);
    }
}

// Lists, for each row the view shows from top to bottom, the grid row it stands for.
std::vector<int> shownRows(const GridView& view) {
    std::vector<int> rows;
    for (int v = 0; v < view.model()->rowCount(); ++v)
        rows.push_back(view.gridRowOf(v));
    return rows;
}

void clickTitle(GridView& view, int col) {
    QHeaderView* header = view.horizontalHeader();
    // The point is the middle of the column's section in the header viewport's coordinates, where
    // the click is sent.
    const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

void GridSortTest::clicksCycleThroughTheOrders() {
    GridSortState state;
    QVERIFY(!state.active());
    // A first click on a column sorts it descending, the second ascending, and the third turns
    // sorting off.
    state = nextSortState(state, 3);
    QCOMPARE(state.column, 3);
    QCOMPARE(state.order, Qt::DescendingOrder);
    state = nextSortState(state, 3);
    QCOMPARE(state.order, Qt::AscendingOrder);
    state = nextSortState(state, 3);
    QVERIFY(!state.active());
    // Another column starts again from its largest value.
    state = nextSortState(nextSortState(GridSortState{}, 2), 5);
    QCOMPARE(state.column, 5);
    QCOMPARE(state.order, Qt::DescendingOrder);
    // Column -1 turns sorting off whatever the current state.
    QVERIFY(!nextSortState(state, -1).active());
}

void GridSortTest::sortsByWhatCellsShow_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<std::vector<int>>("descending");

    // Amounts by amount, not by their text: 1.50亿 > 9000.00万 > 12.00万.
    QTest::newRow("amounts") << u"当前资金量"_qs
                             << QStringList{u"12.00万"_qs, u"1.50亿"_qs, u"9000.00万"_qs}
                             << std::vector<int>{2, 3, 1};
    // Percents sort by signed value: 12.34% > 8.00% > -0.20% > -5.67%, so descending is rows 2, 3,
    // 4, 1.
    QTest::newRow("percents") << u"浮动盈亏"_qs
                              << QStringList{u"-5.67%"_qs, u"12.34%"_qs, u"8.00%"_qs, u"-0.20%"_qs}
                              << std::vector<int>{2, 3, 4, 1};
    // Numbers sort by value, not as text: 100 > 35 > 9.
    QTest::newRow("numbers") << u"操作股票数"_qs << QStringList{u"9"_qs, u"35"_qs, u"100"_qs}
                             << std::vector<int>{3, 2, 1};
    // 1年零2个月 counts as 14 months, so it sorts above 11个月.
    QTest::newRow("months") << u"持股时间"_qs
                            << QStringList{u"11个月"_qs, u"1年零2个月"_qs, u"3个月"_qs}
                            << std::vector<int>{2, 1, 3};
    QTest::newRow("dates") << u"日期"_qs
                           << QStringList{u"2011-12-31"_qs, u"2012-01-19"_qs, u"2010-06-30"_qs}
                           << std::vector<int>{2, 1, 3};
    // Chinese names by pinyin: 北京 (bei) < 上海 (shang) < 中信 (zhong).
    QTest::newRow("names") << u"私募名称"_qs
                           << QStringList{u"上海某某"_qs, u"中信某某"_qs, u"北京某某"_qs}
                           << std::vector<int>{2, 1, 3};
}

void GridSortTest::sortsByWhatCellsShow() {
    QFETCH(QString, title);
    QFETCH(QStringList, texts);
    QFETCH(std::vector<int>, descending);
    ResultGrid grid;
    fillColumn(grid, title, texts);
    QCOMPARE(sortedGridRows(grid, 1, Qt::DescendingOrder), descending);
    // Ascending is the reverse of descending only because these cases have no ties and no empty
    // cells.
    const std::vector<int> ascending(descending.rbegin(), descending.rend());
    QCOMPARE(sortedGridRows(grid, 1, Qt::AscendingOrder), ascending);
    // The grid itself is not reordered.
    for (int r = 1; r <= texts.size(); ++r)
        QCOMPARE(grid.cell(1, r), texts[r - 1]);
}

void GridSortTest::emptyCellsStayLastAndTiesKeepTheirOrder() {
    ResultGrid grid;
    fillColumn(grid, u"浮动盈亏"_qs,
               {u""_qs, u"5.00%"_qs, u"1.00%"_qs, u"5.00%"_qs, u""_qs, u"1.00%"_qs});
    // Empty cells (rows 1 and 5) come last in both orders, and equal values keep grid order: rows
    // 2 and 4 both hold 5.00%, rows 3 and 6 both hold 1.00%, so ascending is not the reverse of
    // descending.
    QCOMPARE(sortedGridRows(grid, 1, Qt::DescendingOrder), (std::vector<int>{2, 4, 3, 6, 1, 5}));
    QCOMPARE(sortedGridRows(grid, 1, Qt::AscendingOrder), (std::vector<int>{3, 6, 2, 4, 1, 5}));
    // A column that is not there, or a grid without data rows, keeps the grid's order.
    QCOMPARE(sortedGridRows(grid, 7, Qt::DescendingOrder), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    ResultGrid empty;
    fillColumn(empty, u"浮动盈亏"_qs, {});
    QVERIFY(sortedGridRows(empty, 1, Qt::DescendingOrder).empty());
}

void GridSortTest::barColumnSortsByTheAmountItShows() {
    // The pools' capital column holds no text: it shows the amount of column 0's object.
    ResultGrid grid;
    grid.setColCount(3);
    grid.setHeaderCommaText(u"排名,股票名称,私募总投入资金");
    resetGrid(grid, 3);
    const qint32 capitals[] = {3000000, 150000000, 10000};
    for (int r = 1; r <= 3; ++r) {
        grid.setCell(0, r, QString::number(r));
        grid.setObject(0, r, capitals[r - 1]);
        grid.setObject(2, r, 30);
    }
    // Column 2 holds no text, so its key comes from column 0's object: row 2's 150000000.
    const CellSortKey key = cellSortKey(grid, 2, 2);
    QVERIFY(key.number.has_value());
    QCOMPARE(*key.number, 150000000.0);
    QCOMPARE(sortedGridRows(grid, 2, Qt::DescendingOrder), (std::vector<int>{2, 1, 3}));
    // A " " under a 序号 title shows, and sorts as, its row number.
    ResultGrid numbered;
    fillColumn(numbered, u"序号"_qs, {u" "_qs, u" "_qs});
    // Under 序号 a " " keys as its row number, 2.0 for row 2.
    QCOMPARE(*cellSortKey(numbered, 1, 2).number, 2.0);
}

void GridSortTest::headerClicksSortTheViewAndKeepTheCurrentRow() {
    GridView view;
    view.setColumnSorting(true);
    fillColumn(view.grid(), u"当前资金量"_qs,
               {u"12.00万"_qs, u"1.50亿"_qs, u"9000.00万"_qs, u"5.00万"_qs});
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The current row is grid row 3 (9000.00万); byUser counts changes made by the user, and
    // sorting must add none.
    view.grid().setCurrentRow(3);
    QSignalSpy byUser(&view, &GridView::currentRowChangedByUser);

    clickTitle(view, 1);
    QCOMPARE(view.sortState().column, 1);
    QCOMPARE(view.sortState().order, Qt::DescendingOrder);
    // Descending by amount: 1.50亿 (row 2), 9000.00万 (row 3), 12.00万 (row 1), 5.00万 (row 4).
    QCOMPARE(shownRows(view), (std::vector<int>{2, 3, 1, 4}));
    // The same fund is current, now shown second.
    QCOMPARE(view.grid().currentRow(), 3);
    QCOMPARE(view.currentIndex().row(), 1);
    QCOMPARE(view.model()->data(view.model()->index(0, 1)).toString(), u"1.50亿"_qs);

    clickTitle(view, 1);
    QCOMPARE(view.sortState().order, Qt::AscendingOrder);
    QCOMPARE(shownRows(view), (std::vector<int>{4, 1, 3, 2}));
    QCOMPARE(view.grid().currentRow(), 3);
    QCOMPARE(view.currentIndex().row(), 2);

    clickTitle(view, 1);
    QVERIFY(!view.sortState().active());
    QCOMPARE(shownRows(view), (std::vector<int>{1, 2, 3, 4}));
    // With grid order back, grid row 3 is shown at view row 2.
    QCOMPARE(view.currentIndex().row(), 2);
    QCOMPARE(byUser.count(), 0);

    // Moving down a sorted list goes to the next row shown, not the next grid row.
    clickTitle(view, 1);
    // The fourth click sorts descending again, so grid row 2 is shown first and Down must go to
    // grid row 3, shown second.
    view.grid().setCurrentRow(2); // shown first
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.grid().currentRow(), 3);
}

void GridSortTest::defaultOrderComesBackFromTheMenu() {
    GridView view;
    view.setColumnSorting(true);
    fillColumn(view.grid(), u"操作股票数"_qs, {u"1"_qs, u"3"_qs, u"2"_qs});
    // The entry is found by object name, sits among the view's actions, and is disabled while
    // nothing is sorted.
    auto* action = view.findChild<QAction*>(u"defaultOrderAction"_qs);
    QVERIFY(action);
    QVERIFY(view.actions().contains(action));
    QVERIFY(!action->isEnabled());
    QSignalSpy changes(&view, &GridView::sortStateChanged);
    view.setSortState({1, Qt::DescendingOrder});
    QCOMPARE(shownRows(view), (std::vector<int>{2, 3, 1}));
    QVERIFY(action->isEnabled());
    action->trigger();
    QVERIFY(!view.sortState().active());
    QCOMPARE(shownRows(view), (std::vector<int>{1, 2, 3}));
    // One change comes from setSortState and one from the menu entry.
    QCOMPARE(changes.count(), 2);

    // A list that does not sort neither reacts to clicks nor offers the entry.
    GridView plain;
    fillColumn(plain.grid(), u"操作股票数"_qs, {u"1"_qs, u"3"_qs});
    plain.resize(300, 200);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    clickTitle(plain, 1);
    QVERIFY(!plain.sortState().active());
    QVERIFY(!plain.findChild<QAction*>(u"defaultOrderAction"_qs));
}

void GridSortTest::changedRowsAreSortedAgainAndPausedRowsShowInGridOrder() {
    GridView view;
    view.setColumnSorting(true);
    ResultGrid& grid = view.grid();
    fillColumn(grid, u"操作股票数"_qs, {u"1"_qs, u"3"_qs, u"2"_qs});
    view.setSortState({1, Qt::DescendingOrder});
    QCOMPARE(shownRows(view), (std::vector<int>{2, 3, 1}));

    // A new fill with more rows: the view keeps the column and sorts the new rows.
    fillColumn(grid, u"操作股票数"_qs, {u"5"_qs, u"7"_qs, u"6"_qs, u"9"_qs});
    // QTRY_COMPARE lets the resort that follows a fill happen later in the event loop; the new row
    // 4 (9) goes on top.
    QTRY_COMPARE(shownRows(view), (std::vector<int>{4, 2, 3, 1}));
    QCOMPARE(view.sortState().column, 1);
    // One changed cell moves its row.
    grid.setCell(1, 1, u"10"_qs);
    // Row 1 now holds 10, the largest value, and moves to the top.
    QTRY_COMPARE(shownRows(view), (std::vector<int>{1, 4, 2, 3}));

    // Pausing shows grid order at once, and the change to row 2 below must not reorder the view
    // while paused, even after 20 ms.
    view.setSortPaused(true);
    QCOMPARE(shownRows(view), (std::vector<int>{1, 2, 3, 4}));
    grid.setCell(1, 2, u"0"_qs);
    QTest::qWait(20);
    QCOMPARE(shownRows(view), (std::vector<int>{1, 2, 3, 4}));
    view.setSortPaused(false);
    // Unpausing sorts at once: the values 10, 9, 6, 0 order rows 1, 4, 3, 2.
    QCOMPARE(shownRows(view), (std::vector<int>{1, 4, 3, 2}));

    // Down to the header row alone (shown as a body row, not sorted), and back.
    resetGrid(grid, 0);
    // With no data rows the view still shows the header row, grid row 0, unsorted.
    QCOMPARE(shownRows(view), std::vector<int>{0});
    fillColumn(grid, u"操作股票数"_qs, {u"1"_qs, u"2"_qs});
    QTRY_COMPARE(shownRows(view), (std::vector<int>{2, 1}));
}

void GridSortTest::copiedRowsFollowTheShownOrder() {
    GridView view;
    view.setColumnSorting(true);
    fillColumn(view.grid(), u"操作股票数"_qs, {u"1"_qs, u"3"_qs, u"2"_qs});
    view.setSortState({1, Qt::DescendingOrder});
    view.selectAll();
    QAction* copy = view.findChild<QAction*>(u"copyRowsAction"_qs);
    QVERIFY(copy);
    copy->trigger();
    // Empty parts are skipped so that a trailing newline adds no line; the first line is the
    // header.
    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    // Sorted descending by value 3, 2, 1, the rows come in shown order rather than grid order.
    QVERIFY(lines[1].endsWith(u"\t3"));
    QVERIFY(lines[2].endsWith(u"\t2"));
    QVERIFY(lines[3].endsWith(u"\t1"));

    // The export writes the whole list as shown too.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"list.csv"_qs);
    setCsvTargetChooser([&file](QWidget*) { return CsvTarget{file, CsvEncoding::Utf8WithBom}; });
    view.findChild<QAction*>(u"exportCsvAction"_qs)->trigger();
    setCsvTargetChooser({});
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QStringList csv =
        QString::fromUtf8(written.readAll()).split(u"\r\n"_qs, Qt::SkipEmptyParts);
    QCOMPARE(csv.size(), 4);
    QVERIFY(csv[1].endsWith(u",3"));
    QVERIFY(csv[3].endsWith(u",1"));
    // shownGridRows gives the same shown order as grid rows.
    QCOMPARE(shownGridRows(view), (QList<int>{2, 3, 1}));
}

QTEST_MAIN(GridSortTest)
#include "gridsort_test.moc"
