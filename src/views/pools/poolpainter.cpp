/*
 * Bundles the pool cell style and bar column width into painter options, and installs a painter
 * using them on grid views, including a preset empty grid.
 */
#include "views/pools/poolpainter.h"

#include "grid/gridview.h"
#include "grid/resultgrid.h"
#include "views/pools/poolcellrule.h"

namespace tamso {

CellPainterOptions poolPainterOptions() {
    CellPainterOptions options;
    options.style = poolCellStyle;
    options.barColumnWidth = kPoolBarColumnWidth;
    return options;
}

void paintPoolCell(ResultGrid& grid, int col, int row, const QRect& rect, CellState state,
                   QPainter& painter) {
    // Built once, on the first painted cell, and reused for every later one.
    static const CellPainterOptions options = poolPainterOptions();
    paintResultCell(grid, col, row, rect, state, painter, options);
}

void installPoolPainter(GridView& view) {
    view.setDrawCell(&paintPoolCell);
}

GridView* makePoolStyleGrid(QWidget* parent, const QString& objectName) {
    // Enough rows to fill the grid's area with empty cells until data arrive.
    constexpr int kEmptyRows = 20;
    auto* view = new GridView(parent);
    view->setObjectName(objectName);
    // Row 0 is the fixed header; the other rows stay empty until a fill resizes the grid.
    view->grid().setRowCount(kEmptyRows);
    view->grid().setFixedRows(1);
    installPoolPainter(*view);
    return view;
}

} // namespace tamso
