#include "views/pools/poolpainter.h"

#include "grid/gridview.h"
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
    static const CellPainterOptions options = poolPainterOptions();
    paintResultCell(grid, col, row, rect, state, painter, options);
}

void installPoolPainter(GridView& view) {
    view.setDrawCell(&paintPoolCell);
}

} // namespace tamso
