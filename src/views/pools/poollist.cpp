#include "views/pools/poollist.h"

#include "grid/resultgrid.h"
#include "views/pools/poolcandidates.h"
#include "views/pools/pooldefinition.h"

namespace tamso {

namespace {

void writeRow(ResultGrid& grid, int r, const PoolRow& row) {
    grid.setObjects(0, r, row.capital);
    grid.setCells(0, r, row.rank);
    grid.setCells(1, r, row.code);
    grid.setCells(2, r, row.name);
    grid.setCells(3, r, row.count);
    grid.setCells(4, r, row.share);
    // Column 5 shows the bar and the amount; its own text stays empty.
    grid.setCells(5, r, QString());
    grid.setObjects(5, r, row.barLength);
}

} // namespace

int FillPoolGrid(ResultGrid& grid, const PoolDefinition& pool, const PoolCandidates& candidates,
                 const ReferenceTables& tables, QStringView searchText) {
    if (grid.ColCount() != kPoolColumnCount)
        grid.setColCount(kPoolColumnCount);
    grid.setHeaderCommaText(pool.headerCommaText);
    ResetGrid(grid, 0);

    int r = 1;
    for (const PoolRecord& record : candidates.records) {
        const PoolStock stock = PoolStockOf(tables, record.codeId);
        if (!PoolNameMatches(stock.name, searchText))
            continue;
        grid.setRowCount(r + 1);
        writeRow(grid, r, BuildPoolRow(record, stock, r, candidates.maxCapital));
        ++r;
    }
    if (grid.RowCount() > 1)
        grid.setFixedRows(1);
    return r - 1;
}

} // namespace tamso
