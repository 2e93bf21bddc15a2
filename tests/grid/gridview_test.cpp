/*
 * Drives GridView, ProgressDialog, runProgressLoop and a small DataView subclass through shown
 * windows, checking what the user and the program see. GridView shows a ResultGrid through a Qt
 * item model. With one fixed row, grid row 0 becomes the horizontal header and grid row r becomes
 * model row r - 1, so most index checks below subtract one. The painter set with setDrawCell
 * receives each cell's state and may change column widths, which the view picks up.
 * runProgressLoop takes a dialog, a maximum, a caption and a source of three callables (end test,
 * fill of 1-based row r, advance), and reports the rows filled and whether the fill was cancelled.
 */
#include "data/referencetables.h"
#include "grid/cellpaint.h"
#include "grid/dataview.h"
#include "grid/gridview.h"
#include "grid/progressdialog.h"
#include "grid/progressloop.h"
#include "grid/resultgrid.h"
#include "platform/memdatabase.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace tamso;

class GridViewTest : public QObject {
    Q_OBJECT
private slots:
    void showsTextsWithFixedHeader();
    void headerRowIsADataRowWhileNotFixed();
    void painterGetsStatesAndItsWidthsSettle();
    void currentRowFollowsBothWays();
    void manyRowsAreCheap();
    void progressLoopRunsToTheEnd();
    void progressLoopStopsWhenClosed();
    void progressLoopTakesACloseDuringAFastFill();
    void progressDialogWithoutCloseButton();
    void progressDialogCancelButton();
    void deferredLoadRunsOnceAfterFirstShow();
    void progressLoopStopsWhenDialogGoes();
    void failuresLeaveNoStateBehind();
    void focusedGridMarksItsCurrentRow();
};

namespace {

// Builds rows + 1 grid rows. Row 0 is the fixed header, titled from the comma text, and data row r
// holds r, a name with r, and r * 10, so data row 50 shows 500 in column 2.
void fillGrid(ResultGrid& grid, int rows) {
    grid.setColCount(3);
    grid.setRowCount(rows + 1);
    grid.setFixedRows(1);
    grid.setHeaderCommaText(u"序号,名称,金额");
    for (int r = 1; r <= rows; ++r) {
        grid.setCell(0, r, QString::number(r));
        grid.setCell(1, r, u"名称%1"_qs.arg(r));
        grid.setCell(2, r, QString::number(r * 10));
    }
}

} // namespace

void GridViewTest::showsTextsWithFixedHeader() {
    GridView view;
    fillGrid(view.grid(), 50);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QAbstractItemModel* model = view.model();
    // Fifty data rows, because the fixed grid row 0 appears in the horizontal header rather than
    // in the model.
    QCOMPARE(model->rowCount(), 50);
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), u"名称"_qs);
    // Model row 0 is grid row 1, whose name cell is 名称1.
    QCOMPARE(model->index(0, 1).data().toString(), u"名称1"_qs);
    QCOMPARE(model->index(49, 2).data().toString(), u"500"_qs);
    QCOMPARE(view.verticalHeader()->defaultSectionSize(), 20);

    QVERIFY(view.horizontalHeader()->isVisible());
    const QRect headerBefore = view.horizontalHeader()->geometry();
    // Scrolling to the bottom must move only the body: the header keeps its geometry and stays
    // visible.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // The short wait lets the scroll and layout events run before rowAt is read.
    QTest::qWait(20);
    QVERIFY(view.rowAt(0) > 0); // the body scrolled
    QCOMPARE(view.horizontalHeader()->geometry(), headerBefore);
    QVERIFY(view.horizontalHeader()->isVisible());

    // A changed cell shows at once.
    view.grid().setCell(1, 50, u"改"_qs);
    // Grid row 50 is model row 49, and the edit is visible through the model with no refresh call
    // in between.
    QCOMPARE(model->index(49, 1).data().toString(), u"改"_qs);
}

void GridViewTest::headerRowIsADataRowWhileNotFixed() {
    GridView view;
    view.grid().setColCount(2);
    view.grid().setHeaderCommaText(u"a,b");
    // resetGrid with zero data rows leaves one grid row and no fixed row, so the title row is
    // ordinary data: the horizontal header hides and model row 0 holds a and b.
    resetGrid(view.grid(), 0);
    view.resize(200, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.horizontalHeader()->isHidden());
    QCOMPARE(view.model()->rowCount(), 1);
    QCOMPARE(view.model()->index(0, 1).data().toString(), u"b"_qs);

    // With two data rows the fixed row returns, so the titles move into the now visible horizontal
    // header and the model holds only the two data rows.
    resetGrid(view.grid(), 2);
    QVERIFY(view.horizontalHeader()->isVisible());
    QCOMPARE(view.model()->rowCount(), 2);
    QCOMPARE(view.model()->headerData(0, Qt::Horizontal).toString(), u"a"_qs);
}

void GridViewTest::painterGetsStatesAndItsWidthsSettle() {
    GridView view;
    fillGrid(view.grid(), 5);
    // Grid row 2 is current, so it should be the only data row whose cells arrive with
    // state.selected set.
    view.grid().setCurrentRow(2);
    int paints = 0;
    bool headerFixed = true;
    bool dataFixed = false;
    bool selectedRowTwo = false;
    bool selectedOther = false;
    // The callback folds every cell paint into the flags. Header cells must all be fixed, no data
    // cell may be fixed, and selection may appear only on grid row 2.
    view.setDrawCell([&](ResultGrid& grid, int col, int row, const QRect& rect, CellState state,
                         QPainter& painter) {
        ++paints;
        if (row == 0)
            headerFixed = headerFixed && state.fixed;
        else
            dataFixed = dataFixed || state.fixed;
        if (row > 0 && state.selected)
            (row == 2 ? selectedRowTwo : selectedOther) = true;
        // Each cell rect is 19 pixels high, while rows are laid out 20 apart. The width below is
        // written only while it differs from 150, so once it is set, later paints change nothing
        // and the repaints stop.
        QVERIFY(rect.height() == 19);
        // Widen column 1 to 150 from inside the paint, as the painters do.
        if (col == 1 && grid.colWidth(1) != 150)
            grid.setColWidth(1, 150);
        painter.fillRect(rect, Qt::black);
    });
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // QTRY waits because the width reaches the view only after a paint has run and the change has
    // been applied.
    QTRY_COMPARE(view.columnWidth(1), 150);
    QVERIFY(paints > 0);
    QVERIFY(headerFixed);
    QVERIFY(!dataFixed);
    QVERIFY(selectedRowTwo);
    QVERIFY(!selectedOther);

    // Once settled, no further paints happen by themselves.
    QTest::qWait(50);
    // Two counts taken 100 ms apart must match, so any repaint loop would show up as a rising
    // count.
    const int settled = paints;
    QTest::qWait(100);
    QCOMPARE(paints, settled);
}

void GridViewTest::currentRowFollowsBothWays() {
    GridView view;
    fillGrid(view.grid(), 10);
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // cellClicked counts only moves of the current row made by the user, whether by mouse or by
    // keyboard.
    QSignalSpy clicks(&view, &GridView::cellClicked);

    view.grid().setCurrentRow(5);
    // Grid row 5 is model row 4, because the fixed header row is not part of the model.
    QCOMPARE(view.currentIndex().row(), 4);
    QCOMPARE(clicks.count(), 0); // the program moving the row is no click

    // Model row 6 is grid row 7. Clicking it moves the grid's current row and selects the whole
    // row.
    const QRect cell = view.visualRect(view.model()->index(6, 1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(view.grid().currentRow(), 7);
    QCOMPARE(clicks.count(), 1);
    QVERIFY(view.selectionModel()->isRowSelected(6, {}));

    // An arrow key counts as a click too, so the spy reaches 2.
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.grid().currentRow(), 8);
    QCOMPARE(clicks.count(), 2);

    // A refill keeps the current row within the new row count.
    resetGrid(view.grid(), 3);
    // Four grid rows remain, so current row 8 is pulled down to the last one: grid row 3, which is
    // model row 2.
    QCOMPARE(view.grid().currentRow(), 3);
    QCOMPARE(view.currentIndex().row(), 2);

    // A disabled view ignores the click, so the current row stays at 3.
    view.setEnabled(false);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(view.model()->index(0, 0)).center());
    QCOMPARE(view.grid().currentRow(), 3);
}

void GridViewTest::manyRowsAreCheap() {
    GridView view;
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The grid is filled after the first show, so the view must follow 20000 rows added to a live
    // grid.
    fillGrid(view.grid(), 20000);
    QCOMPARE(view.model()->rowCount(), 20000);
    view.scrollToBottom();
    QTest::qWait(10);
    // The last row's bottom edge must lie inside the viewport, which means scrollToBottom reached
    // the true end of the 20000 rows.
    QCOMPARE(view.rowViewportPosition(19999) + view.rowHeight(19999) <= view.viewport()->height(),
             true);
}

void GridViewTest::progressLoopRunsToTheEnd() {
    ProgressDialog dialog;
    dialog.setCloseButtonVisible(true);
    QSignalSpy cancels(&dialog, &ProgressDialog::canceled);

    QList<int> values;
    QList<bool> shownWhileFilling;
    int record = 0;
    // Five rows. Before each row, the fill callable records the dialog's value and visibility and
    // checks that row numbers arrive 1-based and in order.
    const ProgressLoopResult result =
        runProgressLoop(dialog, 5, u"正在刷新界面数据..."_qs,
                        {[&] { return record >= 5; },
                         [&](int r) {
                             values.append(dialog.value());
                             shownWhileFilling.append(dialog.isShown());
                             QCOMPARE(r, record + 1);
                         },
                         [&] { ++record; }});
    QCOMPARE(result.filled, 5);
    QVERIFY(!result.cancelled);
    // While a row is being filled, the dialog value equals that row's number.
    QCOMPARE(values, (QList<int>{1, 2, 3, 4, 5}));
    // The value 5 closed the dialog before the last row was filled.
    QCOMPARE(shownWhileFilling, (QList<bool>{true, true, true, true, false}));
    QVERIFY(!dialog.isShown());
    QCOMPARE(cancels.count(), 0);
}

void GridViewTest::progressLoopStopsWhenClosed() {
    ProgressDialog dialog;
    dialog.setCloseButtonVisible(true);
    QSignalSpy cancels(&dialog, &ProgressDialog::canceled);
    // shown fires when the dialog appears. A count of 1 means the end-of-loop value of 5 did not
    // show it again.
    QSignalSpy shows(&dialog, &ProgressDialog::shown);

    QList<int> rows;
    int record = 0;
    const ProgressLoopResult result =
        runProgressLoop(dialog, 5, u"x"_qs,
                        {[&] { return record >= 5; },
                         [&](int r) {
                             rows.append(r);
                             if (r == 3)
                                 dialog.window()->close(); // the user's close button
                         },
                         [&] { ++record; }});
    // The close during row 3 stops the loop before row 4, and the row in progress still counts as
    // filled.
    QCOMPARE(rows, (QList<int>{1, 2, 3}));
    QCOMPARE(cancels.count(), 1);
    QCOMPARE(shows.count(), 1);
    QVERIFY(!dialog.isShown()); // setting maximum at the end did not bring it back
    // After a cancel, the loop still sets the value to the maximum, but without showing the
    // dialog.
    QCOMPARE(dialog.value(), 5);
    QCOMPARE(result.filled, 3);
    QVERIFY(result.cancelled);
}

void GridViewTest::progressLoopTakesACloseDuringAFastFill() {
    // Rows far quicker than the event interval: events run in rounds, not at every row, and the
    // user's close, handled in one of those rounds, still stops the fill before its next row.
    ProgressDialog dialog;
    dialog.setCloseButtonVisible(true);
    QSignalSpy cancels(&dialog, &ProgressDialog::canceled);
    // At about 2 microseconds per row, a million rows would run far longer than the timed close
    // below.
    constexpr int kRows = 1000000;
    int record = 0;
    int recordWhenClosed = -1;
    int eventRounds = 0;
    QTimer rounds;
    // A zero-interval timer fires once per pass of the event loop, so eventRounds counts how often
    // runProgressLoop let events run.
    rounds.setInterval(0);
    connect(&rounds, &QTimer::timeout, [&eventRounds] { ++eventRounds; });
    rounds.start();
    // The close arrives after three event intervals, by which time several rounds have run and
    // some rows are filled.
    QTimer::singleShot(3 * kProgressEventIntervalMs, &dialog, [&] {
        // record is read inside the event round that handles the close, so it holds the number of
        // rows done at that moment.
        recordWhenClosed = record;
        dialog.window()->close(); // the user's close button
    });
    QElapsedTimer rowTime;
    const ProgressLoopResult result = runProgressLoop(dialog, kRows, u"x"_qs,
                                                      {[&] { return record >= kRows; },
                                                       [&](int) {
                                                           // A row of about 2 microseconds: the
                                                           // whole fill would take seconds.
                                                           rowTime.start();
                                                           while (rowTime.nsecsElapsed() < 2000) {
                                                           }
                                                       },
                                                       [&] { ++record; }});
    rounds.stop();
    QVERIFY(result.cancelled);
    QVERIFY(recordWhenClosed > 0);
    // filled equals the record seen when the close was handled, so the loop checked for the cancel
    // before starting another row.
    QCOMPARE(result.filled, recordWhenClosed); // no row after the close was handled
    QVERIFY(result.filled < kRows);
    QCOMPARE(cancels.count(), 1);
    QVERIFY(!dialog.isShown());
    // Events ran again and again during the fill, yet far less often than once per row.
    QVERIFY(eventRounds >= 2);
    // Fewer than one event round per ten rows shows that events run in timed batches rather than
    // after each row.
    QVERIFY2(eventRounds < result.filled / 10,
             qPrintable(u"%1 event rounds for %2 rows"_qs.arg(eventRounds).arg(result.filled)));
}

void GridViewTest::progressDialogWithoutCloseButton() {
    ProgressDialog dialog;
    dialog.setMaximum(10);
    dialog.setValue(4); // not shown: only stored
    QVERIFY(!dialog.isShown());
    dialog.show();
    QVERIFY(dialog.isShown());
    // The dialog stays on top of other windows and is not modal, so other windows keep taking
    // input while it is shown.
    QVERIFY(dialog.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!dialog.window()->isModal());
    QVERIFY(!dialog.window()->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    dialog.window()->close(); // refused: no close button
    QVERIFY(dialog.isShown());

    QSignalSpy cancels(&dialog, &ProgressDialog::canceled);
    dialog.close(); // the program's close before the end counts as a cancel
    QVERIFY(!dialog.isShown());
    QCOMPARE(cancels.count(), 1);
}

void GridViewTest::progressDialogCancelButton() {
    ProgressDialog dialog;
    dialog.show();
    QVERIFY(dialog.window()->findChild<QPushButton*>() == nullptr); // none by default
    dialog.close();

    // Setting the text is what brings the button. The loop then tries both ways out, with a fresh
    // spy each round, and each must emit canceled exactly once.
    dialog.setCancelButtonText(u"取消"_qs);
    for (const bool byEscape : {false, true}) {
        QSignalSpy cancels(&dialog, &ProgressDialog::canceled);
        dialog.show();
        auto* cancel = dialog.window()->findChild<QPushButton*>();
        QVERIFY(cancel != nullptr);
        QCOMPARE(cancel->text(), u"取消"_qs);
        // Still no close button in the title bar: the button is the way out.
        QVERIFY(!dialog.window()->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // Pressing Escape on the dialog window must act like clicking the button.
        if (byEscape)
            QTest::keyClick(dialog.window(), Qt::Key_Escape);
        else
            cancel->click();
        QVERIFY(!dialog.isShown());
        QCOMPARE(cancels.count(), 1);
    }
}

namespace {

// The smallest data view: counts its deferred loads.
class CountingView : public DataView {
public:
    using DataView::DataView;
    // Arms the deferred-load timer on first show instead of loading at once.
    void prepareFirstShow() override { armDeferredLoad(); }
    int loads = 0;

protected:
    // Counts each load the deferred-load timer triggers.
    void onDeferredLoad() override { ++loads; }
};

} // namespace

void GridViewTest::deferredLoadRunsOnceAfterFirstShow() {
    MemDatabase db(u"deferred"_qs);
    ReferenceTables tables;
    CountingView view({db, tables, QString(), nullptr, {}});
    const QTimer& timer = view.deferredLoadTimer();
    // The timer is idle until armed, single-shot, and fires 100 ms after arming.
    QVERIFY(!timer.isActive());
    QVERIFY(timer.isSingleShot());
    QCOMPARE(timer.interval(), 100);
    view.prepareFirstShow();
    // QTRY waits out the 100 ms delay.
    QTRY_COMPARE(view.loads, 1);
    // Waiting 250 ms, past two more intervals, shows the single-shot timer did not fire again.
    QTest::qWait(250);
    QCOMPARE(view.loads, 1);
}

void GridViewTest::progressLoopStopsWhenDialogGoes() {
    // Allocated on the heap because the fill callable deletes it in the middle of the loop.
    auto* dialog = new ProgressDialog;
    int record = 0;
    QList<int> rows;
    const ProgressLoopResult result = runProgressLoop(*dialog, 5, u"x"_qs,
                                                      {[&] { return record >= 5; },
                                                       [&](int r) {
                                                           rows.append(r);
                                                           // The view and its dialog go while the
                                                           // fill runs.
                                                           if (r == 2)
                                                               delete dialog;
                                                       },
                                                       [&] { ++record; }});
    // Deleting the dialog during row 2 ends the loop before row 3, and the result counts as
    // cancelled.
    QCOMPARE(rows, (QList<int>{1, 2}));
    QVERIFY(result.cancelled);
}

namespace {

// Pixels of the accent (focus) colour in the rectangle of grid row row.
int accentPixels(GridView& view, int row) {
    // Unites every column's cell rect for the row, each grown by one pixel per side, so an outline
    // drawn on the cell edges falls inside the grab.
    QRect rect;
    for (int c = 0; c < view.grid().colCount(); ++c)
        rect |= view.cellRect(c, row).adjusted(-1, -1, 1, 1);
    const QImage image = view.viewport()->grab(rect).toImage();
    // Only the red, green and blue bytes are compared; the top alpha byte of each pixel is masked
    // off on both sides.
    const QRgb accent = colorFromTColor(theme::kAccent).rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (accent & 0xFFFFFF);
    return count;
}

} // namespace

// A grid with the keyboard focus outlines its current row in the accent colour, drawn by the
// shared cell painter (so every list of the client has it); without the focus it does not.
void GridViewTest::focusedGridMarksItsCurrentRow() {
    QWidget window;
    auto* view = new GridView(&window);
    // A second focusable widget placed below the 250-pixel-high view, so focus can leave the grid
    // while the grid stays visible.
    auto* other = new QPushButton(u"x"_qs, &window);
    other->move(0, 260);
    fillGrid(view->grid(), 5);
    view->resize(400, 250);
    // resultCellPainter is the painter that draws the outline under test.
    view->setDrawCell(resultCellPainter({}));
    view->grid().setCurrentRow(2);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // Focus only moves inside an active window, so the test waits for activation first.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    other->setFocus();
    // Focus changes arrive as events, which is why these checks use QTRY.
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(accentPixels(*view, 2), 0);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // width spans columns 0 to 2 of the current row. Requiring at least twice that many accent
    // pixels asks for accent lines about as long as the row, such as along both its top and bottom
    // edges.
    const int width = view->cellRect(2, 2).right() - view->cellRect(0, 2).left();
    QVERIFY2(accentPixels(*view, 2) >= 2 * width,
             qPrintable(QString::number(accentPixels(*view, 2))));
    QCOMPARE(accentPixels(*view, 3), 0); // only the current row
    // Moving the current row with the keyboard moves the outline with it.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->grid().currentRow(), 3);
    QVERIFY(accentPixels(*view, 3) >= 2 * width);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    // Once the grid loses focus, the outline is gone again.
    QCOMPARE(accentPixels(*view, 3), 0);
}

void GridViewTest::failuresLeaveNoStateBehind() {
    // A cell painter that throws: the cell stays blank, the painter's state is restored.
    GridView view;
    fillGrid(view.grid(), 2);
    // This painter changes the brush and then throws before drawing anything.
    view.setDrawCell([](ResultGrid&, int, int, const QRect&, CellState, QPainter& painter) {
        painter.setBrush(Qt::red);
        throw std::runtime_error("cell not readable");
    });
    QImage image(100, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    // paintGridCell must not let the exception out, since the test carries on, and the painter
    // must come back unclipped and with no brush, as it was before the call.
    view.paintGridCell(painter, 1, 1, QRect(0, 0, 50, 20), CellState{});
    QVERIFY(!painter.hasClipping());
    QCOMPARE(painter.brush().style(), Qt::NoBrush);
    painter.end();

    // A source that throws: the exception reaches the caller and the dialog is gone.
    ProgressDialog dialog;
    dialog.setCloseButtonVisible(true);
    int record = 0;
    const ProgressLoopSource source{[&] { return record >= 5; },
                                    [&](int r) {
                                        if (r == 2)
                                            throw std::runtime_error("row not readable");
                                    },
                                    [&] { ++record; }};
    // The exception from row 2 reaches the caller, yet the dialog shown for the fill ends up
    // hidden.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, runProgressLoop(dialog, 5, u"x"_qs, source));
    QVERIFY(!dialog.isShown());
}

QTEST_MAIN(GridViewTest)
#include "gridview_test.moc"
