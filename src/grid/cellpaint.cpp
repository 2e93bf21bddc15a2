#include "grid/cellpaint.h"

#include "data/valueformat.h"
#include "grid/resultgrid.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace tamso {

CellStyle StandardCellStyle(const CellPaintInput& input, QColor ruleColor) {
    CellStyle style;
    style.textColor = ruleColor;
    style.background = ColorFromTColor(theme::kCellBackground);
    if (input.fixed) {
        style.fillBackground = false;
        style.textColor = ColorFromTColor(theme::kTitle);
    } else {
        style.rightAlign = IsRightAlignedHeader(input.header);
    }
    if (input.selected) {
        style.fillBackground = true;
        style.background = ColorFromTColor(theme::kSelectedBackground);
    }
    return style;
}

bool IsRightAlignedHeader(QStringView header) {
    return header.contains(u"次数") || header.contains(u"总") || header.contains(u"额");
}

QString DisplayText(QStringView header, const QString& text, int row) {
    if (header.contains(u"序号") && text == u" ")
        return QString::number(row);
    return text;
}

int RuledColumnWidth(int col, int currentWidth, int textWidth) {
    if (col == 0)
        return 40;
    return std::max(currentWidth, textWidth + 8);
}

int BarRight(int x0, qint32 object) {
    const qint64 right = qint64(x0) + object;
    return int(std::clamp<qint64>(right, qint64(x0) + 3, qint64(x0) + 60));
}

BarGeometry AmountBarGeometry(const QRect& cell, qint32 object) {
    const int x0 = cell.left();
    const int y0 = cell.top() + 2;
    const int right = BarRight(x0, object);
    // Outline and fill cover x0..right-1 and y0..y0+11, as a rectangle from (x0, y0) to
    // (right, y0 + 12) does on a pixel canvas.
    return {QRect(x0, y0, right - x0 - 1, 11), QPoint(right + 2, y0)};
}

namespace {

CellStyle plainStyle(const CellPaintInput& input) {
    return StandardCellStyle(input, ColorFromTColor(theme::kText));
}

void drawTextAt(QPainter& painter, QPoint topLeft, const QString& text) {
    painter.drawText(topLeft.x(), topLeft.y() + painter.fontMetrics().ascent(), text);
}

} // namespace

void PaintResultCell(ResultGrid& grid, int col, int row, const QRect& rect, CellState state,
                     QPainter& painter, const CellPainterOptions& options) {
    const QString cellText = grid.Cells(col, row);
    const QString header = grid.Cells(col, 0);
    const int textWidth = painter.fontMetrics().horizontalAdvance(cellText);

    const int width = RuledColumnWidth(col, grid.ColWidths(col), textWidth);
    if (width != grid.ColWidths(col))
        grid.setColWidths(col, width);

    const QString text = DisplayText(header, cellText, row);
    const CellPaintInput input{header, text, state.fixed, state.selected};
    const CellStyle style = options.style ? options.style(input) : plainStyle(input);

    int x = rect.left() + 4;
    if (style.rightAlign)
        x = rect.right() + 1 - textWidth - 4;
    const int y = rect.top() + 1;

    if (style.fillBackground)
        painter.fillRect(rect, style.background);
    painter.setPen(QPen(style.textColor));
    drawTextAt(painter, {x, y}, text);

    const qint32 object = grid.Objects(col, row);
    if (col > 0 && object != 0) {
        if (grid.ColWidths(col) != options.barColumnWidth)
            grid.setColWidths(col, options.barColumnWidth);
        const BarGeometry bar = AmountBarGeometry(rect, object);
        drawTextAt(painter, bar.textPos, AmountTextFromObject(grid.Objects(0, row)));
        painter.setPen(QPen(ColorFromTColor(theme::kBarOutline)));
        painter.setBrush(ColorFromTColor(theme::kBar));
        painter.drawRect(bar.bar);
    }
}

} // namespace tamso
