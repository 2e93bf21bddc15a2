#include "views/pools/poollist.h"

#include "grid/resultgrid.h"
#include "views/pools/poolcandidates.h"
#include "views/pools/pooldefinition.h"

namespace tamso {

namespace {

void writeRow(ResultGrid& grid, int r, const PoolRow& row) {
    grid.setObject(0, r, row.capital);
    grid.setCell(0, r, row.rank);
    grid.setCell(1, r, row.code);
    grid.setCell(2, r, row.name);
    grid.setCell(3, r, row.count);
    grid.setCell(4, r, row.share);
    // Column 5 shows the bar and the amount; its own text stays empty.
    grid.setCell(5, r, QString());
    grid.setObject(5, r, row.barLength);
}

} // namespace

int fillPoolGrid(ResultGrid& grid, const PoolDefinition& pool, const PoolCandidates& candidates,
                 const ReferenceTables& tables, QStringView searchText) {
    if (grid.colCount() != kPoolColumnCount)
        grid.setColCount(kPoolColumnCount);
    grid.setHeaderCommaText(pool.headerCommaText);
    resetGrid(grid, 0);

    int r = 1;
    for (const PoolRecord& record : candidates.records) {
        const PoolStock stock = poolStockOf(tables, record.codeId);
        if (!poolNameMatches(stock.name, searchText))
            continue;
        grid.setRowCount(r + 1);
        writeRow(grid, r, buildPoolRow(record, stock, r, candidates.maxCapital));
        ++r;
    }
    if (grid.rowCount() > 1)
        grid.setFixedRows(1);
    return r - 1;
}

} // namespace tamso
