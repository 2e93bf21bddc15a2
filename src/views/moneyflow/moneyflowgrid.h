#pragma once

#include "views/moneyflow/moneyflowstocklist.h"

namespace tamso {

class ResultGrid;

// Gives a grid its column count and header row before a fetch.
void setMoneyFlowHeader(ResultGrid& grid, int colCount, const QString& header);

// Fills the stock grid from a read document: the rows of the list (the header row is kept; it
// loses its fixed state while no row is shown and is fixed again by a fill with rows), or,
// without a list, the grid emptied by clearMoneyFlowGrid(grid, 0).
void fillStockGrid(ResultGrid& grid, const StockList& list);

// Empties every cell (header row included); colCount > 0 also sets the column count and a
// default column width of 20; leaves fixedRows + 1 rows.
void clearMoneyFlowGrid(ResultGrid& grid, int colCount);

} // namespace tamso
