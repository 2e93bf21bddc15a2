/*
 * Checks ResultGrid and the free helpers beside it without a window. ResultGrid is a table of
 * texts and integer objects whose row 0 holds the titles. Its row and column counts never drop
 * below one, fixedRows must stay below rowCount, and writes outside the grid throw
 * std::out_of_range, while cell and object reads outside return empty values. Whole-row writes and
 * clears report one rowsChanged per call instead of cellChanged per cell. The remaining tests pin
 * comma-text splitting, resetGrid, and the colour, alignment, width and bar rules used when cells
 * are painted.
 */
#include "grid/cellpaint.h"
#include "grid/resultgrid.h"

#include <QSignalSpy>
#include <QTest>

#include <array>
#include <limits>
#include <stdexcept>

using namespace tamso;

class ResultGridTest : public QObject {
    Q_OBJECT
private slots:
    void commaText_data();
    void commaText();
    void headerRow_data();
    void headerRow();
    void fixedRowRule();
    void lowerAndRaiseRowCountKeepsCells();
    void countsBelowOne();
    void colWidths();
    void cellWritesOutsideTheGridAreRefused();
    void wholeRowWritesSignalOncePerRow();
    void currentRowStaysInDataRows();
    void resetGrid();
    void resetGridToHeaderOnly();
    void cellStyleSteps();
    void paintRules_data();
    void paintRules();
};

// Cases for splitCommaText. Commas separate items, and so do blanks and control characters. Runs
// of blanks and a trailing blank add nothing, yet an empty slot between commas or after a final
// comma is kept.
void ResultGridTest::commaText_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("plain") << u"a,b,c"_qs << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
    QTest::newRow("empty list") << QString() << QStringList{};
    QTest::newRow("blanks only") << u"  \t "_qs << QStringList{};
    QTest::newRow("empty between commas") << u"a,,b"_qs << QStringList{u"a"_qs, {}, u"b"_qs};
    QTest::newRow("trailing comma") << u"a,b,"_qs << QStringList{u"a"_qs, u"b"_qs, {}};
    // A comma followed only by a blank yields no extra item, unlike the bare trailing comma in the
    // row above.
    QTest::newRow("trailing comma then blank") << u"a, "_qs << QStringList{u"a"_qs};
    QTest::newRow("leading comma") << u",a"_qs << QStringList{{}, u"a"_qs};
    QTest::newRow("space splits") << u"a b,c"_qs << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
    QTest::newRow("control chars split") << u"a\tb\nc"_qs << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
    QTest::newRow("blanks around items") << u"  a ,  b  "_qs << QStringList{u"a"_qs, u"b"_qs};
    // Inside double quotes, commas and spaces are literal, and a doubled quote stands for one
    // quote character.
    QTest::newRow("quoted with comma and space")
        << u"\"a, b\",c"_qs << QStringList{u"a, b"_qs, u"c"_qs};
    QTest::newRow("doubled quote")
        << u"\"say \"\"hi\"\"\",x"_qs << QStringList{u"say \"hi\""_qs, u"x"_qs};
    QTest::newRow("unclosed quote runs to end") << u"\"a,b"_qs << QStringList{u"a,b"_qs};
    QTest::newRow("empty quoted") << u"\"\",a"_qs << QStringList{{}, u"a"_qs};
    QTest::newRow("text after closing quote is its own item")
        << u"\"ab\"cd,e"_qs << QStringList{u"ab"_qs, u"cd"_qs, u"e"_qs};
    // Full-width brackets are ordinary characters, not separators.
    QTest::newRow("full-width punctuation")
        << u"名称（元）,总数"_qs << QStringList{u"名称（元）"_qs, u"总数"_qs};
}

void ResultGridTest::commaText() {
    QFETCH(QString, list);
    QFETCH(QStringList, items);
    QCOMPARE(splitCommaText(list), items);
}

// Header cases. Items beyond the column count are dropped, missing items leave empty cells, an
// empty item is stored as a single space, and blanks split items just as in splitCommaText.
void ResultGridTest::headerRow_data() {
    QTest::addColumn<int>("cols");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("header");
    QTest::newRow("six titles")
        << 6 << u"排名,股票代码,股票名称,总私募个数,私募持股占比,私募总投入资金"_qs
        << QStringList{u"排名"_qs,       u"股票代码"_qs,     u"股票名称"_qs,
                       u"总私募个数"_qs, u"私募持股占比"_qs, u"私募总投入资金"_qs};
    QTest::newRow("more items than columns") << 2 << u"a,b,c,d"_qs << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("fewer items than columns")
        << 4 << u"a,b"_qs << QStringList{u"a"_qs, u"b"_qs, {}, {}};
    QTest::newRow("empty item becomes a space")
        << 3 << u"a,,c"_qs << QStringList{u"a"_qs, u" "_qs, u"c"_qs};
    QTest::newRow("space inside splits")
        << 3 << u"序 号,x"_qs << QStringList{u"序"_qs, u"号"_qs, u"x"_qs};
}

void ResultGridTest::headerRow() {
    QFETCH(int, cols);
    QFETCH(QString, list);
    QFETCH(QStringList, header);
    ResultGrid grid;
    grid.setColCount(cols);
    // Old header texts and objects are emptied first.
    for (int c = 0; c < cols; ++c) {
        grid.setCell(c, 0, u"old"_qs);
        grid.setObject(c, 0, 7);
    }
    grid.setHeaderCommaText(list);
    for (int c = 0; c < cols; ++c) {
        QCOMPARE(grid.cell(c, 0), header.value(c));
        // Header objects are reset to 0 along with the texts.
        QCOMPARE(grid.object(c, 0), 0);
    }
}

void ResultGridTest::fixedRowRule() {
    ResultGrid grid;
    // fixedRows may be set anywhere from 0 up to rowCount - 1.
    grid.setRowCount(3);
    grid.setFixedRows(1);
    QCOMPARE(grid.fixedRows(), 1);
    grid.setFixedRows(0);
    QCOMPARE(grid.fixedRows(), 0);

    grid.setRowCount(1);
    // In a one-row grid, 1 is not below rowCount, so setFixedRows throws invalid_argument and
    // leaves fixedRows unchanged.
    try {
        grid.setFixedRows(1);
        QFAIL("a fixed row in a one-row grid must be refused");
    } catch (const std::invalid_argument& e) {
        QCOMPARE(QString::fromUtf8(e.what()), u"Fixed row count must be less than row count"_qs);
    }
    QCOMPARE(grid.fixedRows(), 0);
    // A negative count is refused in the same way.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, grid.setFixedRows(-1));

    // Lowering the row count to fixedRows lowers fixedRows first.
    grid.setRowCount(4);
    grid.setFixedRows(1);
    QSignalSpy structure(&grid, &ResultGrid::structureChanged);
    grid.setRowCount(1);
    QCOMPARE(grid.fixedRows(), 0);
    QCOMPARE(grid.rowCount(), 1);
    // The lowered fixedRows and the lowered rowCount together raise structureChanged only once.
    QCOMPARE(structure.count(), 1);
}

void ResultGridTest::lowerAndRaiseRowCountKeepsCells() {
    ResultGrid grid;
    grid.setColCount(2);
    grid.setRowCount(10);
    for (int r = 0; r < 10; ++r) {
        grid.setCell(1, r, QString::number(r * 11));
        grid.setObject(0, r, r + 100);
    }
    // Shrinking hides rows 3 to 9 without erasing them. Writing at row 5 now throws, but raising
    // the count back brings the old texts and objects back.
    grid.setRowCount(3);
    QCOMPARE(grid.rowCount(), 3);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid.setCell(0, 5, u"x"_qs));
    grid.setRowCount(10);
    for (int r = 3; r < 10; ++r) {
        QCOMPARE(grid.cell(1, r), QString::number(r * 11));
        QCOMPARE(grid.object(0, r), r + 100);
    }
}

// Counts below one, whether zero or negative, are raised to one, and a one-row grid has no fixed
// row.
void ResultGridTest::countsBelowOne() {
    ResultGrid grid;
    grid.setRowCount(0);
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.fixedRows(), 0);
    grid.setRowCount(-5);
    QCOMPARE(grid.rowCount(), 1);
    grid.setColCount(0);
    QCOMPARE(grid.colCount(), 1);
}

void ResultGridTest::colWidths() {
    ResultGrid grid;
    grid.setColCount(3);
    // Columns without their own width use the default: 64 until setDefaultColWidth changes it.
    // Column 0 keeps following the default after column 1 gets 108.
    QCOMPARE(grid.colWidth(2), 64);
    grid.setDefaultColWidth(20);
    QCOMPARE(grid.colWidth(2), 20);

    QSignalSpy widths(&grid, &ResultGrid::colWidthChanged);
    grid.setColWidth(1, 108);
    grid.setColWidth(1, 108); // same width: no signal, so painters cannot loop
    QCOMPARE(widths.count(), 1);
    QCOMPARE(grid.colWidth(1), 108);
    QCOMPARE(grid.colWidth(0), 20);

    // An index equal to the column count, a negative one and a far larger one are all refused with
    // the same message. Unlike cell reads, reading such a width throws as well.
    for (int bad : {3, -1, 100}) {
        try {
            grid.setColWidth(bad, 10);
            QFAIL("index out of range accepted");
        } catch (const std::out_of_range& e) {
            QCOMPARE(QString::fromUtf8(e.what()), u"Grid index out of range"_qs);
        }
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid.colWidth(bad));
    }
}

void ResultGridTest::cellWritesOutsideTheGridAreRefused() {
    ResultGrid grid;
    grid.setColCount(2);
    grid.setRowCount(2);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid.setCell(2, 0, u"x"_qs));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid.setObject(0, 2, 1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid.setCell(-1, 0, u"x"_qs));
    // Reading outside gives the empty cell.
    QCOMPARE(grid.cell(7, 9), QString());
    QCOMPARE(grid.object(-1, 0), 0);
}

void ResultGridTest::wholeRowWritesSignalOncePerRow() {
    ResultGrid grid;
    grid.setColCount(3);
    grid.setRowCount(5);
    QSignalSpy cells(&grid, &ResultGrid::cellChanged);
    QSignalSpy rows(&grid, &ResultGrid::rowsChanged);

    const std::array<QString, 3> texts{u"1"_qs, u"甲"_qs, u"2.00%"_qs};
    // Writing a whole row emits a single rowsChanged(2, 2) and no cellChanged.
    grid.setRowTexts(2, texts);
    QCOMPARE(grid.cell(1, 2), u"甲"_qs);
    QCOMPARE(grid.cell(2, 2), u"2.00%"_qs);
    grid.setRowTexts(2, texts); // nothing changed: no signal
    const std::array<QString, 2> shorter{u"9"_qs, u"乙"_qs};
    grid.setRowTexts(4, shorter); // fewer texts than columns: the rest stays
    QCOMPARE(grid.cell(1, 4), u"乙"_qs);
    QCOMPARE(grid.cell(2, 4), QString());
    QCOMPARE(cells.count(), 0);
    // Two signals came from the first and third writes; repeating identical texts emitted none.
    QCOMPARE(rows.count(), 2);
    QCOMPARE(rows.at(0), (QVariantList{2, 2}));

    // Refused before anything is written: the header row, a row outside, too many texts.
    const std::array<QString, 4> tooMany{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs};
    // Row 0 is refused as the header row, row 5 lies past rows 0 to 4, and four texts exceed three
    // columns. The checks after these show that nothing was written.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid.setRowTexts(0, texts));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid.setRowTexts(5, texts));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid.setRowTexts(3, tooMany));
    QCOMPARE(grid.cell(0, 3), QString());
    QCOMPARE(grid.cell(0, 0), QString());

    // clearRows empties texts and objects of the range only, with one signal.
    grid.setObject(0, 2, 77);
    grid.setObject(0, 4, 88);
    cells.clear();
    rows.clear();
    // clearRows takes an inclusive first and last row, so (1, 2) clears rows 1 and 2 and leaves
    // row 4 alone.
    grid.clearRows(1, 2);
    QCOMPARE(grid.cell(1, 2), QString());
    QCOMPARE(grid.object(0, 2), 0);
    QCOMPARE(grid.cell(1, 4), u"乙"_qs);
    QCOMPARE(grid.object(0, 4), 88);
    QCOMPARE(rows.count(), 1);
    QCOMPARE(rows.at(0), (QVariantList{1, 2}));
    // A first row above the last row is an empty range: nothing is written and no signal is
    // emitted.
    grid.clearRows(3, 2); // empty range
    QCOMPARE(rows.count(), 1);
    // A range that includes the header row or runs past the end is refused.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid.clearRows(0, 2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid.clearRows(1, 5));
    // Every change above was reported only through rowsChanged.
    QCOMPARE(cells.count(), 0);
}

void ResultGridTest::currentRowStaysInDataRows() {
    ResultGrid grid;
    grid.setRowCount(10);
    grid.setFixedRows(1);
    // The current row stays between fixedRows and rowCount - 1. Shrinking to 4 rows pulls 7 down
    // to 3, asking for 0 gives the first data row, 1, and a one-row grid, which has no fixed row,
    // leaves 0.
    grid.setCurrentRow(7);
    QCOMPARE(grid.currentRow(), 7);
    grid.setRowCount(4);
    QCOMPARE(grid.currentRow(), 3);
    grid.setCurrentRow(0);
    QCOMPARE(grid.currentRow(), 1);
    grid.setRowCount(1);
    QCOMPARE(grid.currentRow(), 0);
}

void ResultGridTest::resetGrid() {
    ResultGrid grid;
    grid.setColCount(3);
    grid.setRowCount(8);
    grid.setFixedRows(0);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 8; ++r) {
            grid.setCell(c, r, u"%1/%2"_qs.arg(c).arg(r));
            grid.setObject(c, r, 1 + c + r);
        }

    // resetGrid(grid, 5) makes five data rows plus a fixed header, so rowCount is 6 and fixedRows
    // is 1.
    tamso::resetGrid(grid, 5);
    QCOMPARE(grid.rowCount(), 6);
    QCOMPARE(grid.fixedRows(), 1);
    grid.setRowCount(8); // rows beyond the new count were cleared too
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(grid.object(c, 0), 1 + c); // header untouched
        for (int r = 0; r < 8; ++r) {
            // Texts are kept everywhere, including in rows 6 and 7; only the objects of data rows
            // are cleared.
            QCOMPARE(grid.cell(c, r), u"%1/%2"_qs.arg(c).arg(r));
            if (r > 0)
                QCOMPARE(grid.object(c, r), 0);
        }
    }
}

void ResultGridTest::resetGridToHeaderOnly() {
    ResultGrid grid;
    grid.setRowCount(6);
    grid.setFixedRows(1);
    // With no data rows, the grid drops to its single header row, and fixedRows falls to 0 because
    // it must stay below rowCount.
    tamso::resetGrid(grid, 0);
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.fixedRows(), 0);
}

void ResultGridTest::cellStyleSteps() {
    // The comparisons below show that colorFromTColor takes the low byte as red and the high byte
    // as blue, so 0x660000 becomes QColor(0, 0, 102).
    const QColor rule = colorFromTColor(theme::kRise);
    const QColor cell = colorFromTColor(0x191919);
    const QColor selected = colorFromTColor(0x660000);
    QCOMPARE(selected, QColor(0, 0, 102));
    QCOMPARE(colorFromTColor(0x0000DD), QColor(221, 0, 0));
    QCOMPARE(colorFromTColor(0xDDDD00), QColor(0, 221, 221));
    QCOMPARE(colorFromTColor(0x00DDDD), QColor(221, 221, 0));
    QCOMPARE(colorFromTColor(theme::kBar), QColor(255, 255, 0));

    // An unselected data cell gets text in the rule colour, a filled 0x191919 background, and left
    // alignment.
    CellStyle s = standardCellStyle({u"浮动盈亏"_qs, u"1%"_qs, false, false}, rule);
    QCOMPARE(s.textColor, rule);
    QCOMPARE(s.background, cell);
    QVERIFY(s.fillBackground);
    QVERIFY(!s.rightAlign);

    // With the third field set, the cell is styled as a header row: fixed text colour 0x00DDDD and
    // no background fill.
    s = standardCellStyle({u"总私募个数"_qs, u"3"_qs, true, false}, rule);
    QCOMPARE(s.textColor, colorFromTColor(0x00DDDD));
    QVERIFY(!s.fillBackground);
    QVERIFY(!s.rightAlign); // the header row stays left-aligned

    // A selected data cell under a right-aligned header is right-aligned and gets the selection
    // background, while its text colour stays the same.
    s = standardCellStyle({u"总私募个数"_qs, u"3"_qs, false, true}, rule);
    QVERIFY(s.rightAlign);
    QCOMPARE(s.background, selected);
    QCOMPARE(s.textColor, rule); // selection keeps the text colour
}

// Headers containing 总, 次数 or 额 right-align their column; the plain header does not.
void ResultGridTest::paintRules_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("right");
    QTest::newRow("总") << u"总私募个数"_qs << true;
    QTest::newRow("次数") << u"买入次数"_qs << true;
    QTest::newRow("额") << u"成交额"_qs << true;
    QTest::newRow("plain") << u"加仓私募个数"_qs << false;
}

void ResultGridTest::paintRules() {
    QFETCH(QString, header);
    QFETCH(bool, right);
    QCOMPARE(isRightAlignedHeader(header), right);

    // Row numbers, widths and bars are the same in every view.
    QCOMPARE(displayText(u"序号", u" "_qs, 7), u"7"_qs);
    QCOMPARE(displayText(u"序号", u"  "_qs, 7), u"  "_qs);
    QCOMPARE(displayText(u"排名", u" "_qs, 7), u" "_qs);
    QCOMPARE(ruledColumnWidth(0, 200, 500), 40);
    QCOMPARE(ruledColumnWidth(3, 64, 100), 108);
    QCOMPARE(ruledColumnWidth(3, 120, 20), 120);
    // barRight places the bar's right edge 3 to 60 pixels past the left edge: 1 and -5 give the
    // minimum 13, 45 gives 55, and both 100 and the largest qint32 stop at 70.
    QCOMPARE(barRight(10, 1), 13);
    QCOMPARE(barRight(10, 45), 55);
    QCOMPARE(barRight(10, 100), 70);
    QCOMPARE(barRight(10, -5), 13);
    QCOMPARE(barRight(10, std::numeric_limits<qint32>::max()), 70);
    // In a 19-pixel cell at y 40, the bar starts 2 pixels down at the cell's left edge and is 11
    // high, with its text placed to the right of it.
    const BarGeometry bar = amountBarGeometry(QRect(100, 40, 170, 19), 45);
    QCOMPARE(bar.textPos, QPoint(147, 42));
    QCOMPARE(bar.bar, QRect(100, 42, 44, 11)); // drawRect with a 1-px pen: x 100..144, y 42..53
}

QTEST_GUILESS_MAIN(ResultGridTest)
#include "resultgrid_test.moc"
