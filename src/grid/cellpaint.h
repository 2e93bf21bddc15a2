#pragma once

#include "grid/themecolors.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringView>

#include <functional>

class QPainter;

namespace tamso {

class ResultGrid;

// State flags of one paint request.
struct CellState {
    bool selected = false;
    bool focused = false; // a cell of the current row of a grid that has the keyboard focus
    bool fixed = false;   // a cell of the fixed header row
};

// What a view's colour rule sees of a cell: the column header (text of cell (c, 0)), the cell
// text and the state. A rule is a pure function of it, so it can be tested as a table.
struct CellPaintInput {
    QString header;
    QString text;
    bool fixed = false;
    bool selected = false;
};

// How the cell is drawn.
struct CellStyle {
    QColor textColor;
    QColor background;          // used while fillBackground
    bool fillBackground = true; // false for the header row: the header's own look shows through
    bool rightAlign = false;
};

// A view's rule: CellPaintInput -> CellStyle. Most views compute a text colour from header and
// text and hand it to standardCellStyle.
using CellStyleRule = std::function<CellStyle(const CellPaintInput&)>;

// The steps every view shares after picking its text colour: solid $191919 brush; a fixed cell
// gets no fill and the header colour $00DDDD; otherwise a header containing "次数", "总" or "额"
// right-aligns the text; a selected cell gets $660000.
CellStyle standardCellStyle(const CellPaintInput& input, QColor ruleColor);

// Right-align rule of data cells: the header contains "次数", "总" or "额".
bool isRightAlignedHeader(QStringView header);
// Row-number rule: in a column whose header contains "序号", a text of exactly " " shows as the
// row number. Returns the text to draw.
QString displayText(QStringView header, const QString& text, int row);
// Column width rule while painting: column 0 is 40 wide; other columns grow to text width + 8
// and never narrow here. Returns the width the column should have.
int ruledColumnWidth(int col, int currentWidth, int textWidth);
// Longest amount bar the painters draw, in pixels: the length of the largest amount listed.
inline constexpr int kAmountBarLength = 60;
// Right edge of an amount bar: x0 + object, held within x0 + 3 .. x0 + kAmountBarLength (signed
// comparison).
int barRight(int x0, qint32 object);

// Geometry of the amount bar and its text in a cell whose left/top are given.
struct BarGeometry {
    QRect bar;      // for QPainter::drawRect: covers x0..right-1 and y0..y0+11
    QPoint textPos; // top-left of the amount text
};
BarGeometry amountBarGeometry(const QRect& cell, qint32 object);

// A mark drawn before a cell's text (the follow mark ★ of a fund): part of the picture only,
// never of the cell's text, so copy and export write the data alone. Empty: no mark.
using CellMarkRule = std::function<QString(const ResultGrid& grid, int col, int row)>;

struct CellPainterOptions {
    CellStyleRule style; // the view's colour rule; empty: plain text, header in yellow
    CellMarkRule markBefore;
    int barColumnWidth =
        120; // width given to a column once a bar is painted (ranking 120, pools 170)
};

// Paints one cell the way every view does:
//  1. width rule (ruledColumnWidth, written to the grid only when different);
//  2. text = options.markBefore + displayText, x = left + 4 (or right - textWidth - 4 when
//  right-aligned), y = top + 1;
//  3. style from options.style; fill the cell (unless fixed), draw the text;
//  4. bar, when col > 0 and the cell's object is not 0: column width barColumnWidth, amount text
//     from the unsigned object of column 0 (amountTextFromObject) at bar right + 2, bar in
//     yellow from (left, top + 2) to barRight, 12 high, outlined in black (the canvas pen).
//  5. focus mark, when state.focused: the current row of the focused grid is outlined in the
//     accent colour (top and bottom of every cell, the outer ends at the first and last column),
//     so the keyboard user sees which list the keys act on.
// Uses the painter's current font for text widths.
void paintResultCell(ResultGrid& grid, int col, int row, const QRect& rect, CellState state,
                     QPainter& painter, const CellPainterOptions& options);

} // namespace tamso
