#include "views/pools/poollist.h"

#include "grid/resultgrid.h"
#include "views/pools/poolcandidates.h"
#include "views/pools/pooldefinition.h"

#include <utility>
#include <vector>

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

    // The matching rows are known before the grid changes, so its size is set once.
    std::vector<std::pair<const PoolRecord*, PoolStock>> matches;
    for (const PoolRecord& record : candidates.records) {
        PoolStock stock = poolStockOf(tables, record.codeId);
        if (poolNameMatches(stock.name, searchText))
            matches.emplace_back(&record, std::move(stock));
    }
    const int count = static_cast<int>(matches.size());
    resetGrid(grid, count);
    for (int r = 1; r <= count; ++r) {
        const auto& [record, stock] = matches[std::size_t(r - 1)];
        writeRow(grid, r, buildPoolRow(*record, stock, r, candidates.maxCapital));
    }
    return count;
}

} // namespace tamso
