/*
 * Lets the user open a stock's holders panel from a grid row and follow stocks from the grid. A
 * row's stock is found from the grid's own header row, by code or by name.
 */
#include "views/holders/holdersentry.h"

#include "data/followfile.h"
#include "grid/dataview.h"
#include "grid/gridview.h"
#include "grid/resultgrid.h"
#include "grid/uilog.h"
#include "views/holders/holderspanel.h"
#include "views/holders/stockfollow.h"
#include "views/holders/stocklookup.h"

namespace tamso {

int stockOfGridRow(const ResultGrid& grid, int row, const ReferenceTables& tables) {
    // Row 0 is the header, so only rows 1 to rowCount-1 can name a stock; -1 means no known stock.
    if (row < 1 || row >= grid.rowCount())
        return -1;
    // The first column whose header contains 代码 decides alone. A code that is not found gives the
    // lookup's answer there, without trying the name column.
    for (int c = 0; c < grid.colCount(); ++c)
        if (grid.cell(c, 0).contains(u"代码"))
            return codeIdOfStockCode(tables, grid.cell(c, row));
    for (int c = 0; c < grid.colCount(); ++c)
        if (grid.cell(c, 0).trimmed() == u"股票名称")
            return codeIdOfStockName(tables, grid.cell(c, row));
    return -1;
}

void openHoldersOnActivation(GridView* grid, const ViewContext& context) {
    // context is captured by value, so the connection keeps its own copy for as long as the grid
    // emits.
    QObject::connect(grid, &GridView::rowActivated, grid, [grid, context](int row) {
        const int codeId = stockOfGridRow(grid->grid(), row, context.tables);
        if (codeId < 0) {
            qCWarning(lcUi) << "grid" << grid->objectName() << "row" << row
                            << "names no known stock; no holders panel";
            return;
        }
        openStockHolders(context, codeId);
    });
}

void setUpStockList(GridView* grid, const ViewContext& context) {
    openHoldersOnActivation(grid, context);
    // Uses the same shared store as the follow dialog, so following a stock here is seen there.
    new StockFollowAction(grid, context.tables, sharedFollowStore());
}

} // namespace tamso
