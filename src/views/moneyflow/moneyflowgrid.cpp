#include "views/moneyflow/moneyflowgrid.h"

#include "grid/resultgrid.h"

namespace tamso {

namespace {
constexpr int kClearedColWidth = 20;
}

void setMoneyFlowHeader(ResultGrid& grid, int colCount, const QString& header) {
    grid.setColCount(colCount);
    grid.setHeaderCommaText(header);
}

void fillStockGrid(ResultGrid& grid, const StockList& list) {
    if (!list.hasList) {
        clearMoneyFlowGrid(grid, 0);
        return;
    }
    // Row count follows the shown rows only: with none, the header row stops being fixed (the
    // grid's fixed-row rule); as soon as rows are shown again it is fixed again, so it neither
    // scrolls away nor is painted as data.
    grid.setRowCount(int(list.rows.size()) + 1);
    if (!list.rows.empty())
        grid.setFixedRows(1);
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        const QStringList& row = list.rows[r];
        for (int c = 0; c < row.size() && c < grid.colCount(); ++c)
            grid.setCell(c, int(r) + 1, row[c]);
    }
}

void clearMoneyFlowGrid(ResultGrid& grid, int colCount) {
    for (int row = 0; row < grid.rowCount(); ++row)
        grid.clearRow(row);
    if (colCount > 0) {
        grid.setColCount(colCount);
        grid.setDefaultColWidth(kClearedColWidth);
    }
    grid.setRowCount(grid.fixedRows() + 1);
}

} // namespace tamso
