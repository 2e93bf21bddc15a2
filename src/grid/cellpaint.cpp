/*
 * Paints one ResultGrid cell: its text with an optional mark, the fill and colours from a style
 * rule, an amount bar when the cell holds a nonzero object, and a focus outline. Painting also
 * changes the grid: it widens the column to fit the text, then sets a bar cell's column to the bar
 * width.
 */
#include "grid/cellpaint.h"

#include "data/valueformat.h"
#include "grid/resultgrid.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace tamso {

CellStyle standardCellStyle(const CellPaintInput& input, QColor ruleColor) {
    CellStyle style;
    style.textColor = ruleColor;
    style.background = colorFromTColor(theme::kCellBackground);
    // Fixed cells get the title colour and no fill, and only the other cells take right alignment
    // from their header. Selection sets the fill for both kinds.
    if (input.fixed) {
        style.fillBackground = false;
        style.textColor = colorFromTColor(theme::kTitle);
    } else {
        style.rightAlign = isRightAlignedHeader(input.header);
    }
    if (input.selected) {
        style.fillBackground = true;
        style.background = colorFromTColor(theme::kSelectedBackground);
    }
    return style;
}

bool isRightAlignedHeader(QStringView header) {
    return header.contains(u"次数") || header.contains(u"总") || header.contains(u"额");
}

QString displayText(QStringView header, const QString& text, int row) {
    // In a column whose header contains 序号, a cell that holds a single space shows the row number
    // instead.
    if (header.contains(u"序号") && text == u" ")
        return QString::number(row);
    return text;
}

int ruledColumnWidth(int col, int currentWidth, int textWidth) {
    if (col == 0)
        return 40;
    return std::max(currentWidth, textWidth + 8);
}

int barRight(int x0, qint32 object) {
    const qint64 right = qint64(x0) + object;
    // The bar is object pixels long, clamped between 3 and kAmountBarLength, so a negative object
    // still draws a 3-pixel stub.
    return int(std::clamp<qint64>(right, qint64(x0) + 3, qint64(x0) + kAmountBarLength));
}

BarGeometry amountBarGeometry(const QRect& cell, qint32 object) {
    const int x0 = cell.left();
    const int y0 = cell.top() + 2;
    const int right = barRight(x0, object);
    // Outline and fill cover x0..right-1 and y0..y0+11, as a rectangle from (x0, y0) to
    // (right, y0 + 12) does on a pixel canvas.
    return {QRect(x0, y0, right - x0 - 1, 11), QPoint(right + 2, y0)};
}

namespace {

CellStyle plainStyle(const CellPaintInput& input) {
    return standardCellStyle(input, colorFromTColor(theme::kText));
}

void paintFocusMark(QPainter& painter, const QRect& rect, bool firstColumn, bool lastColumn) {
    painter.setPen(QPen(colorFromTColor(theme::kAccent)));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    if (firstColumn)
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (lastColumn)
        painter.drawLine(rect.topRight(), rect.bottomRight());
}

void drawTextAt(QPainter& painter, QPoint topLeft, const QString& text) {
    // drawText places text on its baseline, so the ascent is added to turn the top-left point into
    // a baseline.
    painter.drawText(topLeft.x(), topLeft.y() + painter.fontMetrics().ascent(), text);
}

} // namespace

void paintResultCell(ResultGrid& grid, int col, int row, const QRect& rect, CellState state,
                     QPainter& painter, const CellPainterOptions& options) {
    const QString mark = options.markBefore ? options.markBefore(grid, col, row) : QString();
    const QString cellText = grid.cell(col, row);
    const QString header = grid.cell(col, 0);
    // The width is measured on the mark plus the raw cell text, before the row-number
    // substitution. It sizes the column and also places right-aligned text.
    const int textWidth = painter.fontMetrics().horizontalAdvance(mark + cellText);

    const int width = ruledColumnWidth(col, grid.colWidth(col), textWidth);
    if (width != grid.colWidth(col))
        grid.setColWidth(col, width);

    const QString text = displayText(header, cellText, row);
    const CellPaintInput input{header, text, state.fixed, state.selected};
    const CellStyle style = options.style ? options.style(input) : plainStyle(input);

    int x = rect.left() + 4;
    if (style.rightAlign)
        x = rect.right() + 1 - textWidth - 4;
    const int y = rect.top() + 1;

    if (style.fillBackground)
        painter.fillRect(rect, style.background);
    painter.setPen(QPen(style.textColor));
    drawTextAt(painter, {x, y}, mark + text);

    const qint32 object = grid.object(col, row);
    // Column 0 never draws a bar. The amount written beside the bar comes from column 0's object
    // in the same row, not from this cell.
    if (col > 0 && object != 0) {
        if (grid.colWidth(col) != options.barColumnWidth)
            grid.setColWidth(col, options.barColumnWidth);
        const BarGeometry bar = amountBarGeometry(rect, object);
        drawTextAt(painter, bar.textPos, amountTextFromObject(grid.object(0, row)));
        painter.setPen(QPen(colorFromTColor(theme::kBarOutline)));
        painter.setBrush(colorFromTColor(theme::kBar));
        painter.drawRect(bar.bar);
    }
    // Fixed cells never get a focus mark. Side lines are drawn only in the first and last columns,
    // so a focused row reads as one box.
    if (state.focused && !state.fixed)
        paintFocusMark(painter, rect, col == 0, col == grid.colCount() - 1);
}

} // namespace tamso
