#include "views/pools/poolpainter.h"

#include "grid/gridview.h"
#include "views/pools/poolcellrule.h"

namespace tamso {

CellPainterOptions PoolPainterOptions() {
    CellPainterOptions options;
    options.style = PoolCellStyle;
    options.barColumnWidth = kPoolBarColumnWidth;
    return options;
}

void PaintPoolCell(ResultGrid& grid, int col, int row, const QRect& rect, CellState state,
                   QPainter& painter) {
    static const CellPainterOptions options = PoolPainterOptions();
    PaintResultCell(grid, col, row, rect, state, painter, options);
}

void InstallPoolPainter(GridView& view) {
    view.setDrawCell(&PaintPoolCell);
}

} // namespace tamso
