#pragma once

namespace tamso {

class GridView;
class ResultGrid;
struct ReferenceTables;
struct ViewContext;

// The stock of a list row: by the column whose header holds "代码" (stock code), else by the
// column "股票名称"; -1 when the row names no stock in the code table.
int stockOfGridRow(const ResultGrid& grid, int row, const ReferenceTables& tables);

// Double-click or Enter on a stock row of grid opens the holders panel on that stock.
void openHoldersOnActivation(GridView* grid, const ViewContext& context);

// What every list of stocks offers on its rows: the holders panel (openHoldersOnActivation) and
// 关注 / Ctrl+D on the stock (StockFollowAction, with the follow list of this run).
void setUpStockList(GridView* grid, const ViewContext& context);

} // namespace tamso
